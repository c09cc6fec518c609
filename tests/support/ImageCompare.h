#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace veltrane::test
{

/** Pixels whose stored bytes differ between two images of the same size and
    format: premultiplied values compared as they are, so that no difference
    hides in a conversion. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto stride = (size_t) da.pixelStride;
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), stride) != 0 ? 1 : 0;

    return count;
}

} // namespace veltrane::test
