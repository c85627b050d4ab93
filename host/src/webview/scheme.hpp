#pragma once

#include "assets/asset_table.hpp"

#include <webkit2/webkit2.h>

namespace quorin::webview {

// Serves `assets` under terminal://localhost/ in `context`. The table must outlive the context.
void registerAssetScheme(WebKitWebContext* context, const assets::AssetTable& assets);

}  // namespace quorin::webview
