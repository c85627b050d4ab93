/*
 * Makes keys, signatures and manifest comments for tests by running the real minisign program and
 * reading back the files it writes. MinisignKey keeps just a directory: its constructor puts the
 * key pair there, and the other methods read those files anew on each call. For trusted comments
 * the tool cannot produce, withTrustedComment takes an existing signature apart and makes its
 * second signature with libsodium.
 */
#include "testing/minisign_tool.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quorin::testing {

std::string utcTime(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // The text is 20 characters and a terminator, such as 1970-01-01T00:00:00Z for the epoch.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string manifestComment(std::chrono::system_clock::time_point expires) {
    return "released:" + utcTime(std::chrono::system_clock::now()) + " expires:" + utcTime(expires);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, with no test failure here.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& content) {
    // The temporary stream closes at the end of the statement, so a tool run next sees the whole
    // content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string base64(const std::string& bytes) {
    g_autofree char* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

std::string unbase64(const std::string& text) {
    gsize length = 0;
    g_autofree guchar* bytes = g_base64_decode(text.c_str(), &length);
    // The length is passed on because decoded keys and signatures may contain zero bytes.
    return {reinterpret_cast<const char*>(bytes), length};
}

std::string runTool(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    g_autofree char* out = nullptr;
    g_autofree char* err = nullptr;
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    bool ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                            &error);
    EXPECT_TRUE(ran) << argv[0] << ": " << (error ? error->message : "");
    // The status means something only if the program ran, so `ran` is tested first. Neither
    // expectation stops the test; the caller still gets the output, or an empty string.
    EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << argv[0] << " failed: " << (err ? err : "");
    return out != nullptr ? out : "";
}

MinisignKey::MinisignKey(const std::string& directory) : directory_(directory) {
    // -W: no password, since the tests have no one to type it.
    runTool({"minisign", "-G", "-f", "-W", "-p", directory_ + "/key.pub", "-s", directory_ + "/key.sec"});
}

std::string MinisignKey::publicKeyBase64() const { return base64(readFile(directory_ + "/key.pub")); }

std::string MinisignKey::sign(const std::string& file, const std::string& trustedComment, bool legacy) const {
    std::string signature = file + ".minisig";
    std::vector<std::string> argv = {"minisign", "-S", "-s", directory_ + "/key.sec", "-m", file, "-x", signature};
    if (legacy) argv.push_back("-l");
    // With an empty comment -t is left out, and the tool writes a default one.
    if (!trustedComment.empty()) {
        argv.push_back("-t");
        argv.push_back(trustedComment);
    }
    runTool(argv);
    return base64(readFile(signature));
}

std::string MinisignKey::withTrustedComment(const std::string& signatureBase64, const std::string& trustedComment) const {
    // Made with -W, the key file holds the Ed25519 secret key in the clear, after the algorithm and KDF
    // fields and the key id.
    std::istringstream keyFile(readFile(directory_ + "/key.sec"));
    std::string comment, keyLine;
    std::getline(keyFile, comment);
    std::getline(keyFile, keyLine);
    // The 62 bytes skipped are three 2-byte algorithm names, a 32-byte salt, two 8-byte limits and
    // the 8-byte key id: 6 + 32 + 16 + 8.
    const std::string secret = unbase64(keyLine).substr(62, crypto_sign_SECRETKEYBYTES);
    EXPECT_EQ(secret.size(), crypto_sign_SECRETKEYBYTES);

    std::istringstream signatureFile(unbase64(signatureBase64));
    std::string untrusted, signatureLine;
    std::getline(signatureFile, untrusted);
    std::getline(signatureFile, signatureLine);
    // Dropping the 2-byte algorithm and 8-byte key id leaves the 64-byte file signature. The
    // second signature covers those bytes followed by the comment's text, without its "trusted
    // comment: " label.
    const std::string signedPart = unbase64(signatureLine).substr(10) + trustedComment;
    std::string global(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(global.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
                         reinterpret_cast<const unsigned char*>(secret.data()));
    // The first two lines go back unchanged, so the signature over the file itself still holds.
    return base64(untrusted + "\n" + signatureLine + "\ntrusted comment: " + trustedComment + "\n" + base64(global) + "\n");
}

}  // namespace quorin::testing
