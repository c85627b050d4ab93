#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quorin::webview {

using ExtraHeaders = std::vector<std::pair<const char*, std::string>>;

// Answers `request` with `body` (possibly empty, for HEAD), a status line, the headers that describe the
// body, `contentSecurityPolicy` when it is not empty, and `extra`.
void finishResponse(WebKitURISchemeRequest* request, int status, const char* reason, GBytes* body,
                    const char* contentType, std::size_t contentLength, const std::string& contentSecurityPolicy,
                    const ExtraHeaders& extra = {});

void finishWithError(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message);

}  // namespace quorin::webview
