#pragma once

#include <turbojpeg.h>

namespace quorin::pictures {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The device pixels a picture of `natural` size takes when it is fitted, aspect kept, into `box`
// (rounded, at least 1 x 1); never more than the natural size.
PixelSize coveredSize(PixelSize natural, PixelSize box);

// The smallest DCT scaling factor whose decode of a `natural` picture still covers `box` as
// coveredSize says; 1/1 when nothing smaller does.
tjscalingfactor decodeScale(PixelSize natural, PixelSize box);

// The picture's size when decoded at `factor`.
PixelSize scaledSize(PixelSize natural, tjscalingfactor factor);

}  // namespace quorin::pictures
