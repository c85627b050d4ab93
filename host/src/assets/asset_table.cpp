#include "assets/asset_table.hpp"

namespace quorin::assets {

const Asset* AssetTable::find(std::string_view path) const noexcept {
    return findJoined(path, {});
}

const Asset* AssetTable::lookup(std::string_view path) const noexcept {
    for (std::string_view suffix : {std::string_view{}, std::string_view{".html"}, std::string_view{"/index.html"}}) {
        if (const Asset* asset = findJoined(path, suffix)) return asset;
    }
    return find(kEntryPage);
}

// Matches path + suffix without building the joined string; the table is small enough for a scan.
const Asset* AssetTable::findJoined(std::string_view path, std::string_view suffix) const noexcept {
    for (const Asset& asset : entries_) {
        const std::string_view key = asset.path;
        if (key.size() == path.size() + suffix.size() && key.starts_with(path) && key.ends_with(suffix)) {
            return &asset;
        }
    }
    return nullptr;
}

}  // namespace quorin::assets
