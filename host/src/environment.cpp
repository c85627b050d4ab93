/*
 * Reads process facts through GLib and turns a missing or unusable value into nullopt, so callers
 * get an owned string or nothing.
 */
#include "environment.hpp"

#include <glib.h>

namespace quorin {

std::optional<std::string> textVariable(const char* name) {
    const char* value = g_getenv(name);
    if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> executablePath() {
    g_autofree char* path = g_file_read_link("/proc/self/exe", nullptr);
    if (path == nullptr) return std::nullopt;
    return std::string(path);
}

}  // namespace quorin
