#include "testing/minisign_tool.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace quorin::testing {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string base64(const std::string& bytes) {
    g_autofree char* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

std::string unbase64(const std::string& text) {
    gsize length = 0;
    g_autofree guchar* bytes = g_base64_decode(text.c_str(), &length);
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
    if (!trustedComment.empty()) {
        argv.push_back("-t");
        argv.push_back(trustedComment);
    }
    runTool(argv);
    return base64(readFile(signature));
}

}  // namespace quorin::testing
