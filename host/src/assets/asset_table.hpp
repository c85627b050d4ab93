#pragma once

#include "assets/asset.hpp"

#include <span>
#include <string_view>

namespace quorin::assets {

inline constexpr std::string_view kEntryPage = "/index.html";

// Read-only view of an asset table with the lookup rule of the asset scheme, and the
// Content-Security-Policy its files are served with.
class AssetTable {
public:
    explicit AssetTable(std::span<const Asset> entries, std::string_view contentSecurityPolicy = {}) noexcept
        : entries_(entries), contentSecurityPolicy_(contentSecurityPolicy) {}

    std::span<const Asset> entries() const noexcept { return entries_; }
    std::string_view contentSecurityPolicy() const noexcept { return contentSecurityPolicy_; }

    // The entry whose path is exactly `path`, or nullptr.
    const Asset* find(std::string_view path) const noexcept;

    // The first entry that exists of: path, path + ".html", path + "/index.html", the entry page;
    // nullptr only when the table has no entry page.
    const Asset* lookup(std::string_view path) const noexcept;

private:
    const Asset* findJoined(std::string_view path, std::string_view suffix) const noexcept;

    std::span<const Asset> entries_;
    std::string_view contentSecurityPolicy_;
};

}  // namespace quorin::assets
