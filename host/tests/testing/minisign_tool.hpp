#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quorin::testing {

// A key pair made by the real minisign tool in a fresh directory, and signatures made with it.
class MinisignKey {
public:
    explicit MinisignKey(const std::string& directory);

    // Base64 of the public key file, as the build setting holds it.
    std::string publicKeyBase64() const;

    // Base64 of the signature file for `file`; legacy signs the file itself instead of its digest.
    std::string sign(const std::string& file, const std::string& trustedComment = "", bool legacy = false) const;

    // `signatureBase64` with its trusted comment replaced by `trustedComment` and signed again with this
    // key, as the tool would have signed it: also comments the tool cannot be told, such as an empty one.
    std::string withTrustedComment(const std::string& signatureBase64, const std::string& trustedComment) const;

private:
    std::string directory_;
};

// `moment` as a manifest signature writes it: YYYY-MM-DDTHH:MM:SSZ.
std::string utcTime(std::chrono::system_clock::time_point moment);

// The trusted comment of a manifest signature made now that expires at `expires`.
std::string manifestComment(std::chrono::system_clock::time_point expires);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
std::string base64(const std::string& bytes);
std::string unbase64(const std::string& text);

// Runs a program and fails the test when it does not exit with 0; returns its standard output.
std::string runTool(const std::vector<std::string>& argv);

}  // namespace quorin::testing
