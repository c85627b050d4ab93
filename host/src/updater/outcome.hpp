#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quorin::updater {

// A value or the text that says why there is none.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::string error;

    static Outcome failure(std::string why) { return {std::nullopt, std::move(why)}; }
    explicit operator bool() const noexcept { return value.has_value(); }
};

}  // namespace quorin::updater
