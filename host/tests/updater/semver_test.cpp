/*
 * Checks parseVersion and compareVersions against the Semantic Versioning rules. Precedence is
 * tested through one ascending list whose entries are compared pairwise in both directions, build
 * metadata through pairs that must tie, and the grammar through texts that must or must not parse.
 */
#include "updater/semver.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorin::updater {
namespace {

int order(const char* a, const char* b) {
    auto va = parseVersion(a);
    auto vb = parseVersion(b);
    EXPECT_TRUE(va && vb) << a << " / " << b;
    // 99 lies outside the expected results -1, 0 and 1, so an unparsable text also fails the
    // caller's comparison.
    return va && vb ? compareVersions(*va, *vb) : 99;
}

TEST(Semver, FollowsThePrecedenceChain) {
    // Must stay strictly ascending, because the loops derive the expected result from the
    // positions. The last entry has the largest 64-bit unsigned number as its major version.
    const std::vector<const char*> chain = {
        "0.9.99",      "1.0.0-0",     "1.0.0-2",           "1.0.0-10",     "1.0.0-alpha", "1.0.0-alpha.1",
        "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",
        "1.0.1",       "1.2.0",       "1.10.0",            "2.0.0",        "10.0.0",      "43.7.0",
        "43.7.1-rc.1", "43.7.1",      "18446744073709551615.0.0",
    };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        for (std::size_t j = 0; j < chain.size(); ++j) {
            int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(order(chain[i], chain[j]), expected) << chain[i] << " vs " << chain[j];
        }
    }
}

TEST(Semver, IgnoresBuildMetadata) {
    struct Case {
        const char* a;
        const char* b;
    } cases[] = {{"1.0.0+b", "1.0.0"}, {"1.0.0+b.1", "1.0.0+a.2"}, {"1.0.0-rc.1+exp.sha.5114f85", "1.0.0-rc.1"}};
    for (const Case& c : cases) EXPECT_EQ(order(c.a, c.b), 0) << c.a << " vs " << c.b;
}

TEST(Semver, RefusesWhatIsNoVersion) {
    // 18446744073709551616 is one above the 64-bit maximum and must be refused, not wrapped to 0.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.01", "1.0.0-", "1.0.0+",
                             "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "1.0.0+a..b", "1.0.0+b+c", "-1.0.0", "1.-0.0",
                             " 1.0.0", "1.0.0 ", "1.0.x", "18446744073709551616.0.0", "1.0.0-\xc3\xa4"}) {
        EXPECT_FALSE(parseVersion(text)) << '"' << text << '"';
    }
    // Leading zeros are barred only from numeric identifiers: `0A` is alphanumeric and `+0001` is
    // build metadata, while `-01` above is refused.
    for (const char* text : {"0.0.0", "1.0.0-0A.is.legal", "1.0.0-x-y-z.--", "1.0.0+0001", "1.0.0-a.0"}) {
        EXPECT_TRUE(parseVersion(text)) << text;
    }
}

}  // namespace
}  // namespace quorin::updater
