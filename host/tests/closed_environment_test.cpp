#include "closed_environment.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <string>

namespace quorin {
namespace {

TEST(ClosedEnvironment, ClearsWhatWouldReopenTheBuildAndSaysSo) {
    // Set as a diagnosis or a careless unit would; an empty value counts as set.
    const char* reopening[] = {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER",
                               "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "GTK_DEBUG"};
    for (const char* name : reopening) g_setenv(name, "127.0.0.1:9222", TRUE);
    g_setenv("WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX", "", TRUE);
    g_setenv("WEBKIT_INSPECTOR_SERVER_EXTRA", "kept", TRUE);

    const auto lines = clearVariables();

    for (const char* name : reopening) EXPECT_EQ(g_getenv(name), nullptr) << name;
    EXPECT_EQ(g_getenv("WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX"), nullptr);
    EXPECT_STREQ(g_getenv("WEBKIT_INSPECTOR_SERVER_EXTRA"), "kept") << "only the exact names";
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "cleared WEBKIT_INSPECTOR_SERVER from the environment: it would open a remote inspector and remote "
              "automation of the page on a TCP address");
    for (const char* name : reopening) {
        bool logged = false;
        for (const std::string& line : lines) logged = logged || line.starts_with(std::string("cleared ") + name + " ");
        EXPECT_TRUE(logged) << name;
    }
    EXPECT_TRUE(clearVariables().empty()) << "nothing is logged when nothing was set";
    g_unsetenv("WEBKIT_INSPECTOR_SERVER_EXTRA");
}

}  // namespace
}  // namespace quorin
