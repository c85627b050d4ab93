#pragma once

#include <string>

namespace quorin::services {

// Under a service manager, ends this process with the status that the unit restarts at once (an
// update's new image is what the unit starts). Otherwise starts the host anew (the application image
// named by APPIMAGE, else this executable) and ends this process with status 0. Returns only when the
// new process cannot be started, with the reason.
std::string restartHost();

}  // namespace quorin::services
