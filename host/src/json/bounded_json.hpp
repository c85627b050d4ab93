#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::json {

// Limits for a JSON text from outside (the page, the network). The depth counts nested arrays and
// objects: `{}` is 1 deep, `{"a":[1]}` 2.
struct Limits {
    std::size_t maxBytes;
    int maxDepth;
};

// The parsed value, or why there is none.
struct Parsed {
    std::optional<nlohmann::json> value;
    std::string error;
};

// Why a text over the size of `limits` is refused ("larger than ... bytes").
std::string largerThan(const Limits& limits);

// Parses `text` within `limits`: a text over the size is refused unread, and a value nested deeper is
// refused without being kept, so that nothing later (copies, comparisons, the destructor, dump) has to
// walk an unbounded tree.
Parsed parseBounded(std::string_view text, const Limits& limits);

}  // namespace quorin::json
