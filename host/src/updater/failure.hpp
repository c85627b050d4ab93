#pragma once

#include <string>

namespace quorin::updater {

// Why an update check failed or an update did not install, as the operator is told it; the detail
// goes to the log.
enum class FailureKind {
    Unreachable,       // the manifest could not be fetched
    UntrustedManifest, // the manifest's signature is missing, or not the release key's over these bytes
    ExpiredManifest,   // the manifest's signature has expired (by this station's clock)
    BadManifest,       // the manifest is malformed
    Gone,           // the page names an update handle the host no longer holds
    Download,       // the server could not be reached, answered with an error or the transfer broke off
    TooSlow,        // the download missed its deadline
    WrongSize,      // the package is not as long as the manifest says
    BadSignature,   // not signed by the release key, or altered since
    WrongVersion,   // signed, but not as the version the manifest offers (or as no version)
    WrongMachine,   // signed, but an executable for another kind of machine
    NoSpace,        // the package would not fit on the image's file system
    CannotWrite,    // the new image cannot be written beside the old one
    Cancelled,      // the operator cancelled
    NotReplaceable, // this terminal does not run from an image it could replace
    Busy,           // another install is running
    Setup,          // the build's update settings are unusable
};

struct Failure {
    FailureKind kind;
    std::string detail;  // technical, English, for the log
};

// The German text that the update dialog shows for `kind`.
const char* operatorText(FailureKind kind) noexcept;

}  // namespace quorin::updater
