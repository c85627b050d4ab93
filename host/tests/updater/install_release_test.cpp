/*
 * Runs whole installations against a local HTTPS server and checks what is left on disk, which
 * failure is reported and which events were seen. The fixture prepares an old image, a signed
 * package and a release describing it; a test serves a good or a spoiled answer, calls install()
 * and then usually expectOldImageOnly(). The cancellable, the server's request count and the image
 * are shared by all installs within one test, so the order of the steps matters.
 */
#include "updater/install_release.hpp"

#include "glib_ptr.hpp"
#include "updater/deadline.hpp"
#include "updater/executable_kind.hpp"
#include "updater/install.hpp"
#include "testing/executable_header.hpp"
#include "testing/https_test_server.hpp"
#include "testing/minisign_tool.hpp"
#include "testing/temp_dir.hpp"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

namespace quorin::updater {
namespace {

using quorin::testing::asExecutable;
using quorin::testing::HttpsTestServer;
using Response = HttpsTestServer::Response;
using quorin::testing::MinisignKey;
using quorin::testing::readFile;
using quorin::testing::TempDir;
using quorin::testing::writeFile;

const std::string kPki = QUORIN_TEST_PKI_DIR;

// A void-only ASSERT cannot be used in a function that returns a value, so a CA file that fails to
// load is recorded as a failed expectation with GLib's message, and the test goes on.
GObjectPtr<GTlsDatabase> testCa() {
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GTlsDatabase> database(g_tls_file_database_new((kPki + "/ca.pem").c_str(), &error));
    EXPECT_TRUE(database) << (error ? error->message : "");
    return database;
}

// Files may grow to `limit` bytes while it lives: writes beyond fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error the installer can report; it is set before the limit drops
        // and restored after the limit is lifted.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
        // again, and the destructor would then fail to restore it.
        limited.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// What the install events reported during one call of install(). contentLength stays empty when
// the download starts without an announced length.
struct Recorded {
    int started = 0;
    std::optional<std::uint64_t> contentLength;
    std::uint64_t progressSum = 0;
    int progressEvents = 0;
    int finished = 0;
};

// Keeps the image in its own "station" subdirectory, apart from the package and key files, so that
// a leftover temporary file beside the image stands out in a listing.
class InstallRelease : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        // Varied bytes, so that lost or swapped blocks change the content: 7919 leaves 138 modulo
        // 251, giving 0, 138, 25 and so on. The pattern repeats every 251 bytes, which does not
        // line up with blocks of a power of two.
        for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7919 % 251);
        package = asExecutable(package);
        writeFile(dir / "package", package);
        writeFile(image, oldImage);
        release.version = "43.8.0";
        release.url = server.url("/pkg");
        release.size = package.size();
        // Made over the file just written, so the package must have its final bytes by now. The
        // version in the comment has to equal release.version, or the install is refused as
        // WrongVersion.
        release.signature = key.sign(dir / "package", "version:43.8.0");
        Outcome<PublicKey> parsed = parsePublicKey(key.publicKeyBase64());
        ASSERT_TRUE(parsed);
        publicKey = *parsed.value;
    }

    // The failure's detail, empty once installed; its kind stays in `kind`.
    std::string install(HttpsClient& with, const Release& what,
                        std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
        // Cleared for each call, so counts and kind never carry over from an earlier install. The
        // cancellable is not renewed here: once cancelled, it also stops later calls until a test
        // replaces it.
        recorded = {};
        kind.reset();
        InstallEvents events{
            .started = [this](std::optional<std::uint64_t> length) { ++recorded.started, recorded.contentLength = length; },
            .progress = [this](std::uint64_t bytes) { ++recorded.progressEvents, recorded.progressSum += bytes; },
            .finished =
                [this] {
                    ++recorded.finished;
                    if (whenDownloaded) whenDownloaded();
                },
        };
        std::optional<Failure> failure = installRelease(with, what, publicKey, image, events, cancel.get(), deadline);
        if (!failure) return "";
        kind = failure->kind;
        return failure->detail;
    }

    // Compares the content and also the directory's listing, so a staged file left behind fails
    // the test even when the image itself is untouched.
    void expectOldImageOnly(const char* name) {
        EXPECT_EQ(readFile(image), oldImage) << name;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "station")) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"app.AppImage"}) << name;
    }

    TempDir dir;
    // The comma expression creates the directory before the path is formed, so it exists by the
    // time SetUp() writes the image. It relies on `dir` being declared above.
    std::string image = (std::filesystem::create_directory(dir / "station"), dir / "station/app.AppImage");
    std::string oldImage = "old image\n";
    std::string package = std::string(600 * 1024, '\0');
    MinisignKey key{dir.path()};
    PublicKey publicKey;
    HttpsTestServer server{kPki + "/server.pem", kPki + "/server.key"};
    // Declared before the client, which is built from its raw pointer, and so destroyed after it.
    GObjectPtr<GTlsDatabase> ca = testCa();
    HttpsClient client{ca.get()};
    Release release;
    Recorded recorded;
    std::optional<FailureKind> kind;
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    std::function<void()> whenDownloaded;  // runs once the package is in, before its signature is checked
};

TEST_F(InstallRelease, InstallsAVerifiedPackageAndReportsItsProgress) {
    server.serve("/pkg", Response::ok(package));
    server.serve("/moved", Response::redirect(302, "/pkg"));
    for (const char* path : {"/pkg", "/moved"}) {
        // Puts the old image back, so the second round proves that the redirected download
        // replaced it and not that the first result is still there.
        writeFile(image, oldImage);
        Release via = release;
        via.url = server.url(path);
        ASSERT_EQ(install(client, via), "") << path;
        EXPECT_EQ(readFile(image), package) << path;
        EXPECT_EQ(recorded.started, 1);
        EXPECT_EQ(recorded.contentLength, package.size());
        // Each progress event reports the bytes added since the last one, not a running total, so
        // their sum must be the package's size.
        EXPECT_EQ(recorded.progressSum, package.size());
        EXPECT_EQ(recorded.finished, 1);
    }
}

TEST_F(InstallRelease, AnyFailureLeavesTheOldImage) {
    std::string tampered = package;
    // Flips one bit far behind the header: length, version and machine still fit, so only the
    // signature can give it away.
    tampered[1000] ^= 1;
    server.serve("/tampered", Response::ok(tampered));
    server.serve("/cut", Response::cut(package, 100000));
    server.serve("/error", Response::failing(500));
    server.serve("/to-http", Response::redirect(301, "http://localhost/pkg"));
    server.serve("/loop", Response::redirect(302, "/loop"));
    // Chunked answers announce no length, so a package one byte too long or too short can be
    // noticed only by counting what arrives.
    server.serve("/longer", Response::chunkedBody(package + "x"));
    server.serve("/shorter", Response::chunkedBody(package.substr(1)));
    server.serve("/pkg", Response::ok(package));
    // Genuine and signed as the version, but built for the other 64-bit machine.
    std::string foreign = package;
    // One byte is enough on these little-endian machines: EM_X86_64 (62) and EM_AARCH64 (183) both
    // fit in the low byte at offset 18, and the high byte at 19 is zero for both.
    foreign[18] = static_cast<char>(thisExecutableKind().machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64);
    writeFile(dir / "foreign", foreign);
    server.serve("/foreign", Response::ok(foreign));
    writeFile(dir / "script", "#!/bin/sh\nexec true\n");
    server.serve("/script", Response::ok(readFile(dir / "script")));

    // Returns a changed copy, so that one case's wrong size, version or signature does not leak
    // into the next.
    auto with = [this](const char* path, const std::function<void(Release&)>& change = {}) {
        Release r = release;
        r.url = server.url(path);
        if (change) change(r);
        return r;
    };
    using enum FailureKind;
    // Each case spoils one thing and keeps the rest valid. The foreign image and the script are
    // therefore signed properly as 43.8.0, so that they get past the signature and are refused for
    // their content.
    struct Case {
        const char* name;
        Release release;
        const char* error;
        FailureKind kind;
    } cases[] = {
        {"tampered package", with("/tampered"), "does not match the package", BadSignature},
        {"download cut", with("/cut"), "broke off", Download},
        {"server error", with("/error"), "answered 500", Download},
        {"missing package", with("/missing"), "answered 404", Download},
        {"redirect to http", with("/to-http"), "not https: http://localhost/pkg", Download},
        {"endless redirects", with("/loop"), "redirected too often", Download},
        {"more bytes than the manifest says", with("/longer"), "longer than the manifest's", WrongSize},
        {"fewer bytes than the manifest says", with("/shorter"), "manifest says", WrongSize},
        {"announced length differs", with("/pkg", [](Release& r) { ++r.size; }), "manifest says", WrongSize},
        {"signed as another version", with("/pkg", [](Release& r) { r.version = "43.9.0"; }), "signed as version 43.8.0",
         WrongVersion},
        {"malformed signature", with("/pkg", [](Release& r) { r.signature = std::string(1, 'x'); }), "not Base64", BadSignature},
        {"image of another machine", with("/foreign", [&](Release& r) { r.signature = key.sign(dir / "foreign", "version:43.8.0"); }),
         "is an executable for 64-bit little-endian", WrongMachine},
        {"signed file that is no executable", with("/script", [&](Release& r) {
             // The script's exact length: 10 bytes for each of its two lines. A different size
             // would end the install as WrongSize before its content is judged.
             r.size = 20;
             r.signature = key.sign(dir / "script", "version:43.8.0");
         }), "not an ELF executable", WrongMachine},
    };
    for (const Case& c : cases) {
        std::string error = install(client, c.release);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(kind, c.kind) << c.name;
        expectOldImageOnly(c.name);
    }
}

TEST_F(InstallRelease, ADownloadPastItsDeadlineOrCancelledInstallsNothing) {
    server.serve("/held", Response::held(package, 100'000));
    Release held = release;
    held.url = server.url("/held");
    const auto started = std::chrono::steady_clock::now();
    std::string error = install(client, held, std::chrono::milliseconds(1500));
    // A generous upper bound for slow machines; it only has to tell the 1.5 s deadline from a much
    // longer network time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "ended by the deadline, not a time-out";
    EXPECT_EQ(kind, FailureKind::TooSlow) << error;
    // The message gives whole seconds, so 1500 ms reads as 1 s.
    EXPECT_NE(error.find("did not finish within 1 s"), std::string::npos) << error;
    expectOldImageOnly("past the deadline");

    // The deadline leaves the download cancelled for good; so does the operator.
    cancel.reset(g_cancellable_new());
    std::thread operatorSaysNo([this] {
        while (server.bytesSent() < 100'000 || recorded.started == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g_cancellable_cancel(cancel.get());
    });
    error = install(client, held);
    operatorSaysNo.join();
    EXPECT_EQ(kind, FailureKind::Cancelled) << error;
    expectOldImageOnly("cancelled");

    server.serve("/pkg", Response::ok(package));
    // Uses the cancellable that was cancelled above. The server now has a complete package to
    // offer, so only the earlier cancel can stop this install.
    error = install(client, release);
    EXPECT_EQ(kind, FailureKind::Cancelled) << "cancelled before it starts: " << error;
    expectOldImageOnly("cancelled before");
}

TEST_F(InstallRelease, ACancelWhileThePackageIsCheckedInstallsNothing) {
    server.serve("/pkg", Response::ok(package));
    // Cancels from inside the `finished` event, when every byte has arrived. No read is left to
    // notice it, so the installer has to look at the cancellable again before it replaces the
    // image.
    whenDownloaded = [this] { g_cancellable_cancel(cancel.get()); };
    std::string error = install(client, release);
    EXPECT_EQ(recorded.finished, 1) << "the whole package arrived";
    EXPECT_EQ(kind, FailureKind::Cancelled) << error;
    expectOldImageOnly("cancelled after the download");
}

// A started second counts in full: 1 byte gives 30 + 1 = 31 s, as does exactly one second's worth,
// and one byte more gives 32. 100 MiB in 1600 s puts the rate at about 64 KiB a second. The result
// is capped at 24 hours: the last size that fits gives exactly 86400 s and one more byte does not
// raise it. The largest 64-bit size guards against overflow while rounding up.
TEST(DownloadDeadline, IsTheAllowancePlusTheSizeAtTheMinimumRate) {
    struct Case {
        std::uint64_t size;
        std::int64_t seconds;
    } cases[] = {
        {0, 30},
        {1, 31},
        {kMinimumDownloadRate, 31},
        {kMinimumDownloadRate + 1, 32},
        {100 * 1024 * 1024, 30 + 1600},
        {(kLongestDownloadDeadline.count() - 30) * kMinimumDownloadRate, 24 * 3600},
        {(kLongestDownloadDeadline.count() - 30) * kMinimumDownloadRate + 1, 24 * 3600},
        {std::numeric_limits<std::uint64_t>::max(), 24 * 3600},
    };
    for (const Case& c : cases) EXPECT_EQ(downloadDeadline(c.size).count(), c.seconds) << c.size;
}

TEST_F(InstallRelease, TrustsOnlyTheGivenCertificateAuthority) {
    server.serve("/pkg", Response::ok(package));
    // Built without a CA, so it falls back to the system's store, which does not know the test CA.
    HttpsClient systemTrust;
    std::string error = install(systemTrust, release);
    EXPECT_NE(error.find("cannot reach the update server"), std::string::npos) << error;
    expectOldImageOnly("system store");

    HttpsTestServer untrusted(kPki + "/untrusted.pem", kPki + "/untrusted.key");
    untrusted.serve("/pkg", Response::ok(package));
    Release elsewhere = release;
    elsewhere.url = untrusted.url("/pkg");
    error = install(client, elsewhere);
    EXPECT_NE(error.find("cannot reach the update server"), std::string::npos) << error;
    // The connection fails in the TLS handshake, so the server never sees a request, let alone the
    // package's address.
    EXPECT_EQ(untrusted.requestCount(), 0);
    expectOldImageOnly("self-signed server");
}

TEST_F(InstallRelease, FailsBeforeDownloadingWhenTheImageCannotBeReplaced) {
    server.serve("/pkg", Response::ok(package));
    std::filesystem::remove(image);
    std::string error = install(client, release);
    EXPECT_NE(error.find("cannot find the application image"), std::string::npos) << error;
    // No request at all: the image is looked for before the network is used.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(recorded.started, 0);
}

TEST_F(InstallRelease, RefusesAPackageThatWouldNotFitBeforeFetchingIt) {
    server.serve("/pkg", Response::ok(package));
    struct statvfs info {};
    ASSERT_EQ(::statvfs((dir / "station").c_str(), &info), 0);
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize; f_bfree
    // would include the reserved ones.
    const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    // Without this, the subtraction in the second case could wrap round to a huge size and no
    // longer test the margin.
    ASSERT_GT(free, kFreeSpaceMargin);
    // The middle case would fit on the disk but eat half of the margin. The last would wrap to a
    // small number if the margin were simply added to it, and then seem to fit.
    struct Case {
        const char* name;
        std::uint64_t size;
    } cases[] = {
        {"as large as the free space", free},
        {"within the margin", free - kFreeSpaceMargin / 2},
        {"the largest 64-bit size", std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) {
        Release huge = release;
        huge.size = c.size;
        std::string error = install(client, huge);
        EXPECT_EQ(kind, FailureKind::NoSpace) << c.name << ": " << error;
        EXPECT_NE(error.find("must stay free"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(server.requestCount(), 0) << c.name;
        expectOldImageOnly(c.name);
    }
}

TEST_F(InstallRelease, AFullDiskLeavesTheOldImage) {
    server.serve("/pkg", Response::ok(package));
    std::string error;
    {
        // The package is 600 KiB, so writing fails part of the way through. The block ends the
        // limit before the checks, so that it covers nothing but the install.
        FileSizeLimit limit(100 * 1024);
        error = install(client, release);
    }
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    expectOldImageOnly("full disk");
}

}  // namespace
}  // namespace quorin::updater
