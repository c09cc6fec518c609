#pragma once

// The golden fixture (golden.json) in the shapes the C++ tests compare with.
#include "GoldenFixture.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace veltrane::test
{

/** The release label of entry n, row by row. */
inline juce::String releaseLabelOf (int n)
{
    return golden::releaseLabels[(n - 1) % 10];
}

/** The installer path of entry n. */
inline juce::String installerPathOf (int n)
{
    return golden::installers[n - 1].path;
}

inline juce::Rectangle<int> generateButtonBounds (int n)
{
    const int column = (n - 1) / 10, row = (n - 1) % 10;
    return {golden::generateButtonX[column], golden::generateButtonTop + golden::generateButtonStep * row,
            golden::generateButtonSize[0], golden::generateButtonSize[1]};
}

inline juce::Rectangle<int> releaseLinkBounds (int n)
{
    const int column = (n - 1) / 10, row = (n - 1) % 10;
    return {golden::releaseLinkX[column], golden::releaseLinkY[row], golden::releaseLinkSize[0],
            golden::releaseLinkSize[1]};
}

/** The fixed link of that member name; an unknown name is a fault of the test. */
inline const golden::InfoLink& infoLink (const char* member)
{
    for (const auto& link : golden::infoLinks)
        if (std::strcmp (link.member, member) == 0)
            return link;

    jassertfalse;
    return golden::infoLinks[0];
}

inline juce::Rectangle<int> infoLinkBounds (const char* member)
{
    const auto& link = infoLink (member);
    return {link.x, link.y, link.width, link.height};
}

/** The path of a fixed page after its host. */
inline juce::String pagePath (const char* name)
{
    for (const auto& page : golden::pages)
        if (std::strcmp (page.name, name) == 0)
            return page.path;

    jassertfalse;
    return {};
}

} // namespace veltrane::test
