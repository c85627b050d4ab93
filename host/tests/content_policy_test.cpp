/*
 * Checks the steps from a page to its Content-Security-Policy: finding the inline scripts, hashing
 * each one, and adding the hashes to a policy template. The steps are tested apart, so the joining
 * test uses short made-up hashes.
 */
#include "assets/content_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::assets {
namespace {

// The text between the tags must come back byte for byte, line feeds and tabs included, since a
// hash over altered text would not match. An empty script gives one empty entry, which differs
// from finding none.
TEST(ContentPolicy, FindsTheInlineScriptsOfAPage) {
    struct Case {
        const char* name;
        const char* html;
        std::vector<std::string_view> scripts;
    } cases[] = {
        {"one inline script, byte for byte", "<body><script>\n\tboot();\n</script></body>", {"\n\tboot();\n"}},
        {"scripts with src are files", "<script src=\"/a.js\"></script><script type=module src='/b.js'></script>", {}},
        {"attributes that only contain src", "<script data-src=\"x\" type=\"module\">run()</script>", {"run()"}},
        {"upper case tags", "<SCRIPT>a()</SCRIPT><Script >b()</sCrIpT>", {"a()", "b()"}},
        {"an empty script", "<script></script>", {""}},
        {"elements that only start like script", "<scripts>x</scripts><scripted></scripted>", {}},
        {"an unclosed script is no script", "<script>a()", {}},
        {"several in order", "<script>1</script><p>x</p><script>2</script>", {"1", "2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(inlineScripts(c.html), c.scripts) << c.name;
}

TEST(ContentPolicy, HashesAScriptAsBrowsersDo) {
    // printf 'alert(1)' | openssl dgst -sha256 -binary | base64
    EXPECT_EQ(scriptHashSource("alert(1)"), "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
}

TEST(ContentPolicy, JoinsTheTemplateAndAddsTheScriptSources) {
    const char* policyTemplate =
        "# comment\n"
        "default-src 'none'\n"
        "\n"
        "  script-src 'self'  \n"
        "img-src 'self' data:\n";
    // Comment and blank lines vanish, outer spaces are trimmed, and the hashes follow the existing
    // sources of script-src.
    EXPECT_EQ(contentSecurityPolicy(policyTemplate, {"'sha256-a'", "'sha256-b'"}),
              "default-src 'none'; script-src 'self' 'sha256-a' 'sha256-b'; img-src 'self' data:");
    // script-src-elem does not count as script-src, and the result is empty even with no hashes to
    // add.
    EXPECT_EQ(contentSecurityPolicy("default-src 'none'\nscript-src-elem 'self'\n", {}), std::nullopt);
}

}  // namespace
}  // namespace quorin::assets
