#include "json/bounded_json.hpp"

namespace quorin::json {

std::string largerThan(const Limits& limits) {
    return "larger than " + std::to_string(limits.maxBytes) + " bytes";
}

Parsed parseBounded(std::string_view text, const Limits& limits) {
    if (text.size() > limits.maxBytes) return {std::nullopt, largerThan(limits)};
    using Event = nlohmann::json::parse_event_t;
    bool tooDeep = false;
    // The callback's depth is the number of containers around the one that starts. Returning false
    // drops that container, so a deep tree is never built, only scanned.
    auto keep = [&](int depth, Event event, nlohmann::json&) {
        if ((event == Event::object_start || event == Event::array_start) && depth >= limits.maxDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(text, keep, false);
    if (tooDeep) return {std::nullopt, "nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
    if (value.is_discarded()) return {std::nullopt, "not JSON"};
    return {std::move(value), {}};
}

}  // namespace quorin::json
