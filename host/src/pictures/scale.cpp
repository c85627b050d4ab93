/*
 * Works out how large a picture is drawn and how small it can be decoded. decodeScale takes the
 * target from coveredSize and compares it with what scaledSize gives for each factor the library
 * offers.
 */
#include "pictures/scale.hpp"

#include <algorithm>
#include <cmath>

namespace quorin::pictures {

PixelSize coveredSize(PixelSize natural, PixelSize box) {
    if (natural.width <= 0 || natural.height <= 0 || box.width <= 0 || box.height <= 0) return natural;
    // The 1.0 prevents enlarging. A 4000x3 picture in a 100x100 box scales by 0.025 to 100x1: the
    // height rounds to 0 and is raised to 1.
    const double scale = std::min({1.0, static_cast<double>(box.width) / natural.width,
                                   static_cast<double>(box.height) / natural.height});
    // Rounded as the page rounds its display copy.
    const auto cover = [scale](int length) { return std::clamp(static_cast<int>(std::lround(length * scale)), 1, length); };
    return {cover(natural.width), cover(natural.height)};
}

// TJSCALED rounds up: 1001 pixels at 1/2 become 501.
PixelSize scaledSize(PixelSize natural, tjscalingfactor factor) {
    return {TJSCALED(natural.width, factor), TJSCALED(natural.height, factor)};
}

// For 1600x1200 in a 500x500 box the target is 500x375: 1/4 gives 400x300 and is too small, 3/8
// gives 600x450 and wins.
tjscalingfactor decodeScale(PixelSize natural, PixelSize box) {
    const PixelSize wanted = coveredSize(natural, box);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; factors != nullptr && i < count; ++i) {
        const tjscalingfactor factor = factors[i];
        if (factor.num > factor.denom) continue;  // enlarging decodes only cost
        const PixelSize size = scaledSize(natural, factor);
        const PixelSize bestSize = scaledSize(natural, best);
        if (size.width >= wanted.width && size.height >= wanted.height &&
            static_cast<long long>(size.width) * size.height < static_cast<long long>(bestSize.width) * bestSize.height) {
            best = factor;
        }
    }
    return best;
}

}  // namespace quorin::pictures
