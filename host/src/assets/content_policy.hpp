#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::assets {

// The bodies of an HTML page's inline scripts (script elements without a src attribute), in order,
// byte for byte as the browser hashes them.
std::vector<std::string_view> inlineScripts(std::string_view html);

// The CSP source expression that allows exactly `script`: 'sha256-' and the Base64 of its SHA-256.
std::string scriptHashSource(std::string_view script);

// The Content-Security-Policy header value from its template (one directive per line; blank lines
// and lines starting with '#' are skipped) with `scriptSources` appended to the script-src directive;
// nullopt when the template has no script-src directive.
std::optional<std::string> contentSecurityPolicy(std::string_view policyTemplate,
                                                 const std::vector<std::string>& scriptSources);

}  // namespace quorin::assets
