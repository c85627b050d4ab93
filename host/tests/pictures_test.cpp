#include "pictures/answer.hpp"
#include "pictures/pool.hpp"
#include "pictures/request.hpp"
#include "pictures/scale.hpp"
#include "pictures/source.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace quorin::pictures {
namespace {

// A JPEG of `size` whose top half is red and bottom half blue.
std::vector<std::uint8_t> jpegOf(PixelSize size) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.width) * size.height * 3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * size.width + x) * 3];
            p[0] = y < size.height / 2 ? 255 : 0;
            p[2] = y < size.height / 2 ? 0 : 255;
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(tjCompress2(handle, rgb.data(), size.width, 0, size.height, TJPF_RGB, &out, &length, TJSAMP_420, 90, 0), 0);
    std::vector<std::uint8_t> jpeg(out, out + length);
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The blue, green and red of a BMP's pixel, counting rows from the top of the picture.
std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& bmp, int x, int yFromTop) {
    const int width = static_cast<int>(read32(bmp, 18));
    const int height = static_cast<int>(read32(bmp, 22));
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t at = read32(bmp, 10) + static_cast<std::size_t>(height - 1 - yFromTop) * row + x * 3;
    return {bmp[at], bmp[at + 1], bmp[at + 2]};
}

TEST(PictureScale, TakesTheSmallestDctScaleThatCoversTheCell) {
    struct Case {
        PixelSize natural, box;
        int num, denom;
        PixelSize decoded;
    } cases[] = {
        {{2448, 2048}, {235, 197}, 1, 8, {306, 256}},    // the grid's cells at line rate
        {{2448, 2048}, {320, 240}, 1, 8, {306, 256}},    // height decides: 287 x 240 wanted
        {{2448, 2048}, {600, 600}, 1, 4, {612, 512}},
        {{2448, 2048}, {1280, 800}, 1, 2, {1224, 1024}}, // 3/8 would give 918 x 768 < 957 x 800
        {{2448, 2048}, {2448, 2048}, 1, 1, {2448, 2048}},
        {{2448, 2048}, {4000, 4000}, 1, 1, {2448, 2048}}, // never enlarged
        {{640, 480}, {80, 60}, 1, 8, {80, 60}},           // exactly 1/8
        {{641, 481}, {80, 60}, 1, 8, {81, 61}},           // rounding up still covers
        {{640, 480}, {81, 61}, 1, 4, {160, 120}},         // one pixel more than 1/8 gives
        {{100, 100}, {1, 1}, 1, 8, {13, 13}},
        {{1, 1}, {500, 500}, 1, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        const tjscalingfactor factor = decodeScale(c.natural, c.box);
        const std::string label = std::to_string(c.natural.width) + "x" + std::to_string(c.natural.height) + " in " +
                                  std::to_string(c.box.width) + "x" + std::to_string(c.box.height);
        EXPECT_EQ(factor.num * c.denom, c.num * factor.denom) << label << ": " << factor.num << "/" << factor.denom;
        EXPECT_EQ(scaledSize(c.natural, factor), c.decoded) << label;
    }
}

TEST(PictureDecode, GivesABitmapOfTheCellSizeInTheRightOrientationAndColours) {
    struct Case {
        PixelSize natural, box, size;
    } cases[] = {
        {{640, 480}, {80, 60}, {80, 60}},        // DCT scale alone
        {{2000, 2000}, {50, 50}, {50, 50}},      // 1/8 gives 250 x 250, averaged by 5
        {{2448, 2048}, {235, 300}, {235, 197}},  // 1/8 gives 306 x 256, resampled by 1.3
        {{1000, 600}, {999, 999}, {999, 599}},   // full size less a pixel: just under 1
        {{300, 200}, {1000, 1000}, {300, 200}},  // full size
    };
    for (const Case& c : cases) {
        const DecodedPicture picture = decodePicture(jpegOf(c.natural), c.box);
        ASSERT_EQ(picture.outcome, DecodedPicture::Outcome::Decoded);
        EXPECT_EQ(picture.natural, c.natural);
        EXPECT_EQ(picture.size, c.size);
        ASSERT_GE(picture.bmp.size(), 54u);
        EXPECT_EQ(picture.bmp[0], 'B');
        EXPECT_EQ(read32(picture.bmp, 2), picture.bmp.size());
        EXPECT_EQ(static_cast<int>(read32(picture.bmp, 18)), c.size.width);
        EXPECT_EQ(static_cast<int>(read32(picture.bmp, 22)), c.size.height);  // positive: bottom-up rows
        const auto top = pixelAt(picture.bmp, c.size.width / 2, 2);
        const auto bottom = pixelAt(picture.bmp, c.size.width / 2, c.size.height - 3);
        EXPECT_LT(top[0], 40);  // red: little blue ...
        EXPECT_GT(top[2], 200);
        EXPECT_GT(bottom[0], 200);  // ... blue: little red
        EXPECT_LT(bottom[2], 40);
    }
}

// A fetch that hands over fixed bytes and counts what it was asked for.
struct FixedFetch {
    Fetched fetched;
    std::vector<std::string>* asked;
    Fetched operator()(const std::string& url, GCancellable*, std::size_t) const {
        asked->push_back(url);
        return fetched;
    }
};

constexpr const char* kFrame = "http://localhost:8890/frame/top/0?ts=1700000000000";

TEST(PictureAnswer, BadPicturesGetTheirAnswerAndGoodOnesTheirSize) {
    const std::vector<std::uint8_t> good = jpegOf({640, 480});
    std::vector<std::uint8_t> corrupt = good;
    for (std::size_t i = corrupt.size() / 3; i < corrupt.size() - 2; ++i) corrupt[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    const std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 200);
    struct Case {
        const char* name;
        Fetched fetched;
        Limits limits;
        int status;
        bool asCame;  // the answer is the fetched picture unchanged
    } cases[] = {
        {"good", {Fetched::Outcome::Fetched, "image/jpeg", good}, {}, 200, false},
        {"corrupt", {Fetched::Outcome::Fetched, "image/jpeg", corrupt}, {}, 200, true},
        {"truncated", {Fetched::Outcome::Fetched, "image/jpeg", truncated}, {}, 200, true},
        {"header only", {Fetched::Outcome::Fetched, "image/jpeg", headerOnly}, {}, 200, true},
        {"not a JPEG", {Fetched::Outcome::Fetched, "image/png", png}, {}, 200, true},
        {"empty", {Fetched::Outcome::Fetched, "image/jpeg", {}}, {}, 200, true},
        {"too many pixels", {Fetched::Outcome::Fetched, "image/jpeg", good}, {.maxPixels = 640 * 480 - 1}, 413, false},
        {"too many bytes", {Fetched::Outcome::TooLarge, "", {}}, {}, 413, false},
        {"not fetched", {Fetched::Outcome::Failed, "", {}}, {}, 502, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const PictureAnswer answer = answerPicture({"a", kFrame, {80, 60}}, FixedFetch{c.fetched, &asked}, nullptr, c.limits);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_FALSE(answer.cancelled) << c.name;
        if (c.asCame) {
            EXPECT_EQ(answer.body, c.fetched.body) << c.name;
            EXPECT_EQ(answer.contentType, c.fetched.contentType) << c.name;
            EXPECT_FALSE(answer.natural) << c.name;
        } else if (c.status == 200) {
            EXPECT_EQ(answer.contentType, "image/bmp") << c.name;
            ASSERT_TRUE(answer.natural) << c.name;
            EXPECT_EQ(*answer.natural, (PixelSize{640, 480})) << c.name;
        } else {
            EXPECT_NE(answer.contentType, "image/jpeg") << c.name;
            EXPECT_LT(answer.body.size(), 100u) << c.name;
        }
    }
}

TEST(PictureSource, FetchesOnlyFramesOfTheLocalImageServer) {
    struct Case {
        const char* url;
        bool fetched;
    } cases[] = {
        {kFrame, true},
        {"http://localhost:1/frame/a", true},
        {"http://localhost:65535/frame/left%20camera/3?ts=1", true},
        {"http://localhost:65536/frame/top/0", false},
        {"http://localhost:08890/frame/top/0", false},
        {"http://localhost/frame/top/0", false},
        {"http://localhost:/frame/top/0", false},
        {"http://localhost:8890/frame/", false},
        {"http://localhost:8890/other/top/0", false},
        {"http://localhost:8890/frame/../admin", false},
        {"http://localhost:8890/frame/%2e%2e/admin", false},
        {"http://localhost:8890/frame/%2F..%2Fadmin", false},
        {"http://localhost:8890/frame/a#x", false},
        {"http://localhost:8890/frame/a b", false},
        {"http://localhost:8890/frame/a\\..\\b", false},
        {"http://localhost:8890@evil.example/frame/a", false},
        {"http://localhost.evil.example:80/frame/a", false},
        {"http://local%68ost:8890/frame/a", false},
        {"http://user@localhost:8890/frame/a", false},
        {"http://127.0.0.1:8890/frame/a", false},
        {"https://localhost:8890/frame/a", false},
        {"HTTP://localhost:8890/frame/a", false},
        {"file:///etc/passwd", false},
        {"terminal://localhost/frame/a", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isImageServerUrl(c.url), c.fetched) << c.url;
        std::vector<std::string> asked;
        const Fetched picture{Fetched::Outcome::Fetched, "image/jpeg", {1, 2, 3}};
        const PictureAnswer answer = answerPicture({"a", c.url, {10, 10}}, FixedFetch{picture, &asked}, nullptr);
        EXPECT_EQ(asked.size(), c.fetched ? 1u : 0u) << c.url;
        if (!c.fetched) {
            EXPECT_EQ(answer.status, 400) << c.url;
        }
    }
}

TEST(PictureRequestQuery, ReadsExactlyTheFourFields) {
    const std::string url = "url=http%3A%2F%2Flocalhost%3A8890%2Fframe%2Ftop%2F0%3Fts%3D5";
    const auto request = parsePictureQuery("id=p-7&" + url + "&width=235&height=197");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id, "p-7");
    EXPECT_EQ(request->url, "http://localhost:8890/frame/top/0?ts=5");
    EXPECT_EQ(request->box, (PixelSize{235, 197}));
    for (const std::string& bad : std::vector<std::string>{"id=p&" + url + "&width=235", "id=p&" + url + "&width=235&height=197&x=1",
                                  "id=p&id=q&" + url + "&width=235", "id=p&" + url + "&width=0&height=1",
                                  "id=p&" + url + "&width=16385&height=1", "id=p&" + url + "&width=2x&height=1",
                                  "id=p&" + url + "&width=-1&height=1", "id=p%20q&" + url + "&width=1&height=1",
                                  "id=&" + url + "&width=1&height=1", "id&" + url + "&width=1&height=1",
                                  "id=" + std::string(65, 'a') + "&" + url + "&width=1&height=1"}) {
        EXPECT_FALSE(parsePictureQuery(bad)) << bad;
    }
    EXPECT_EQ(parseCancelQuery("id=p-7"), "p-7");
    EXPECT_FALSE(parseCancelQuery("id=p-7&x=1"));
    EXPECT_FALSE(parseCancelQuery(""));
}

// Runs the thread's main context until `done` or five seconds have passed.
void runUntil(const std::function<bool()>& done) {
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

TEST(PicturePool, ACancelledPictureStopsItsWorkAndOthersGoOn) {
    std::atomic<int> fetches = 0;
    std::atomic<bool> sawCancel = false;
    const std::vector<std::uint8_t> good = jpegOf({640, 480});
    // The first picture's fetch hangs until it is called off; the others come at once.
    Fetch fetch = [&](const std::string& url, GCancellable* cancel, std::size_t) {
        const int n = ++fetches;
        if (n == 1) {
            const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
            while (!g_cancellable_is_cancelled(cancel) && g_get_monotonic_time() < end) g_usleep(1000);
            sawCancel = g_cancellable_is_cancelled(cancel);
            return Fetched{Fetched::Outcome::Cancelled, "", {}};
        }
        EXPECT_NE(url.find("/frame/c"), std::string::npos);
        return Fetched{Fetched::Outcome::Fetched, "image/jpeg", good};
    };
    std::vector<std::pair<std::string, PictureAnswer>> answers;
    {
        PicturePool pool(fetch, {}, 1);
        const auto keep = [&](std::string id) { return [&answers, id](PictureAnswer a) { answers.emplace_back(id, std::move(a)); }; };
        ASSERT_TRUE(pool.start({"a", "http://localhost:8890/frame/a", {80, 60}}, keep("a")));
        ASSERT_TRUE(pool.start({"b", "http://localhost:8890/frame/b", {80, 60}}, keep("b")));
        ASSERT_TRUE(pool.start({"c", "http://localhost:8890/frame/c", {80, 60}}, keep("c")));
        EXPECT_FALSE(pool.start({"c", "http://localhost:8890/frame/c", {80, 60}}, keep("c again")));
        runUntil([&] { return fetches.load() > 0; });
        pool.cancel("b");  // still waiting behind "a": never fetched
        pool.cancel("a");
        runUntil([&] { return answers.size() == 3; });
    }
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(fetches.load(), 2);
    for (const auto& [id, answer] : answers) {
        EXPECT_EQ(answer.cancelled, id != "c") << id;
        EXPECT_TRUE(id != "c" || (answer.status == 200 && answer.natural == PixelSize{640, 480})) << id;
    }
}

}  // namespace
}  // namespace quorin::pictures
