/*
 * Runs checkForRelease over HTTPS against a local test server that serves a manifest and its
 * signature under separate paths. The fixture parses the endpoint's public key into the source and
 * gives the client the test CA. Tests then replace one of the two responses and look at the
 * failure that comes back in place of a release.
 */
#include "updater/release_check.hpp"

#include "glib_ptr.hpp"
#include "testing/update_endpoint.hpp"

#include <gtest/gtest.h>

namespace quorin::updater {
namespace {

using namespace std::chrono_literals;
using quorin::testing::HttpsTestServer;
using quorin::testing::readFile;
using quorin::testing::UpdateEndpoint;
using Response = HttpsTestServer::Response;

class ReleaseCheck : public ::testing::Test, protected UpdateEndpoint {
protected:
    ReleaseCheck() : UpdateEndpoint(1024) {}

    // The source is filled here and not in the constructor because a fatal assertion needs a
    // function that returns void.
    void SetUp() override {
        Outcome<PublicKey> parsed = parsePublicKey(key.publicKeyBase64());
        ASSERT_TRUE(parsed) << parsed.error;
        source = {endpoint(), *parsed.value, machine(), "43.7.0"};
    }

    CheckResult check(std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
        return checkForRelease(client, source, std::chrono::system_clock::now(), deadline);
    }

    // Must stay above the client, whose initializer takes this pointer: members are built in the
    // order of their declaration.
    GObjectPtr<GTlsDatabase> ca{g_tls_file_database_new((kPki + "/ca.pem").c_str(), nullptr)};
    HttpsClient client{ca.get()};
    ReleaseSource source;
};

TEST_F(ReleaseCheck, ReadsTheOfferOnlyFromASignedManifest) {
    CheckResult offered = check();
    ASSERT_TRUE(offered.release) << (offered.failure ? offered.failure->detail : "no release");
    EXPECT_EQ(offered.release->version, "43.8.0");

    // The manifest is still served unchanged, so the missing signature alone turns the offer into
    // a failure, and its kind is UntrustedManifest, not Unreachable.
    server.serve("/edge-frontend/latest.json.minisig", Response::failing(404));
    CheckResult unsigned_ = check();
    ASSERT_TRUE(unsigned_.failure);
    EXPECT_EQ(unsigned_.failure->kind, FailureKind::UntrustedManifest);
    EXPECT_NE(unsigned_.failure->detail.find("cannot fetch the manifest signature"), std::string::npos)
        << unsigned_.failure->detail;
    EXPECT_FALSE(unsigned_.release);
}

TEST_F(ReleaseCheck, AManifestOrSignatureThatTricklesEndsByTheDeadline) {
    const std::string manifest = readFile(dir / "latest.json");
    const std::string signature = readFile(dir / "latest.json.minisig");
    struct Case {
        const char* name;
        const char* path;
        Response held;
    } cases[] = {
        {"manifest", "/edge-frontend/latest.json", Response::held(manifest, 10)},
        {"signature", "/edge-frontend/latest.json.minisig", Response::held(signature, 10)},
    };
    for (const Case& c : cases) {
        // Publishing comes first because it sets the served release: it replaces the response held
        // in the previous round, and would replace this round's too if it came later.
        publish("43.8.0");
        server.serve(c.path, c.held);
        const auto started = std::chrono::steady_clock::now();
        CheckResult result = check(1500ms);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.name << ": ended by the deadline, not a time-out";
        ASSERT_TRUE(result.failure) << c.name;
        EXPECT_EQ(result.failure->kind, FailureKind::Unreachable) << c.name;
        // The deadline of 1500 ms appears in whole seconds, rounded down to 1 s.
        EXPECT_NE(result.failure->detail.find("did not arrive within 1 s"), std::string::npos) << result.failure->detail;
    }
}

TEST(ManifestDeadline, IsThePackageRuleForTheLargestManifestAndSignature) {
    // Durations are compared, so the two terms just have to add up to 47 s.
    EXPECT_EQ(manifestDeadline(), 30s + 17s);
}

}  // namespace
}  // namespace quorin::updater
