// Versions as manifests name them: two texts split at the first line feed, parsed and ordered.
#include "updater/semver.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

int sign(int order) { return (order > 0) - (order < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorin::updater;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const auto a = parseVersion(input.substr(0, split));
    const auto b = parseVersion(split == std::string_view::npos ? input : input.substr(split + 1));
    if (a && compareVersions(*a, *a) != 0) __builtin_trap();
    if (a && b && sign(compareVersions(*a, *b)) != -sign(compareVersions(*b, *a))) __builtin_trap();
    return 0;
}
