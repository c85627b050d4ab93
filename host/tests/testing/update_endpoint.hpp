/*
 * Sets up the surroundings of an updater on one machine: an old image named by APPIMAGE, a signed
 * package, and an HTTPS server that offers it through a signed manifest. Construction writes the
 * files, serves the package and publishes 43.8.0; publish() builds the JSON and serveManifest()
 * signs and serves it, so a test with its own manifest text can call the latter directly. APPIMAGE
 * belongs to the whole process, so two of these objects must not live at once.
 */
#pragma once

#include "testing/executable_header.hpp"
#include "testing/https_test_server.hpp"
#include "testing/minisign_tool.hpp"
#include "testing/temp_dir.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>
#include <sys/utsname.h>

#include <chrono>
#include <string>

namespace quorin::testing {

// A station image (APPIMAGE) and a local update endpoint whose signed manifest offers a signed package
// for this machine.
class UpdateEndpoint {
public:
    static inline const std::string kPki = QUORIN_TEST_PKI_DIR;

    explicit UpdateEndpoint(std::size_t packageSize) : package(asExecutable(std::string(packageSize, 'p'))) {
        writeFile(image, "old image\n");
        writeFile(dir / "package", package);
        g_setenv("APPIMAGE", image.c_str(), TRUE);
        server.serve("/pkg", HttpsTestServer::Response::ok(package));
        publish("43.8.0");
    }
    ~UpdateEndpoint() { g_unsetenv("APPIMAGE"); }

    static std::string machine() {
        utsname name{};
        ::uname(&name);
        return name.machine;
    }

    // Offers the package as `version`, signed as that version.
    void publish(const std::string& version) {
        // The package's signature carries the version as its trusted comment; the manifest's own
        // signature carries an expiry instead, by default 30 days from now.
        nlohmann::json manifest = {
            {"version", version},
            {"notes", "Faster start"},
            {"published", "2026-12-01T10:00:00Z"},
            {"packages",
             {{machine(),
               {{"url", server.url("/pkg")},
                {"size", package.size()},
                {"signature", key.sign(dir / "package", "version:" + version)}}}}},
        };
        serveManifest(manifest.dump());
    }

    // Serves `text` as the manifest, with its signature by the release key carrying `trustedComment`.
    void serveManifest(const std::string& text,
                       const std::string& trustedComment = manifestComment(std::chrono::system_clock::now() +
                                                                           std::chrono::days(30))) {
        writeFile(dir / "latest.json", text);
        // Signing works on the file, so the text must be written first; the signature is then read
        // back from the .minisig beside it.
        key.sign(dir / "latest.json", trustedComment);
        server.serve("/edge-frontend/latest.json", HttpsTestServer::Response::ok(text));
        server.serve("/edge-frontend/latest.json.minisig", HttpsTestServer::Response::ok(readFile(dir / "latest.json.minisig")));
    }

    std::string endpoint() const { return server.url("/edge-frontend/latest.json"); }

    // Declared first because the image path and the key are built from it; it is also destroyed
    // last, after the server has gone.
    TempDir dir;
    std::string image = dir / "app.AppImage";
    std::string package;
    MinisignKey key{dir.path()};
    HttpsTestServer server{kPki + "/server.pem", kPki + "/server.key"};
};

}  // namespace quorin::testing
