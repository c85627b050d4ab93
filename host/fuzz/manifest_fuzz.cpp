// The update manifest as the endpoint serves it: any text, for either architecture.
#include "updater/manifest.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view architecture : {"aarch64", "x86_64"}) {
        const auto read = quorin::updater::readManifest(text, architecture, "43.7.0");
        // A release is offered only with an https URL and a signature.
        if (read && read.value->has_value()) {
            const auto& release = **read.value;
            if (!quorin::updater::isHttpsUrl(release.url) || release.signature.empty()) __builtin_trap();
        }
    }
    return 0;
}
