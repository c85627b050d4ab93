#pragma once

#include <string>
#include <string_view>

namespace quorin::commands {

// `text` as one shell word: every ' becomes '\'' and the whole is enclosed in single quotes.
std::string shellQuote(std::string_view text);

// The shell command that starts the application image at `appImage` once this process has gone.
std::string relaunchCommand(std::string_view appImage);

// Under a service manager, ends this process with the status that the unit restarts at once.
// Otherwise starts the application image named by APPIMAGE anew through `sh`, on this process's
// standard output and error, and ends this process
// with status 0; without a usable APPIMAGE it ends the process with status 1. Returns only when the
// shell cannot be started, after logging why.
void relaunchAppImage();

}  // namespace quorin::commands
