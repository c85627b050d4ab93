#pragma once

#include <optional>
#include <string>

namespace quorin {

// The value of the environment variable `name` when it is set and valid UTF-8 (possibly empty).
std::optional<std::string> textVariable(const char* name);

// The path of the running executable, when the system tells it.
std::optional<std::string> executablePath();

}  // namespace quorin
