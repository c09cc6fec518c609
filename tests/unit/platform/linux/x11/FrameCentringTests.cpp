// Where the content goes so that its window manager's frame is centred where
// the content alone was centred: the frame extents of the window managers in
// the window checks, and uneven ones.

#include <gtest/gtest.h>

#include "platform/linux/x11/LinuxFrameCentring.h"

using veltrane::LinuxFrameCentring;

TEST (FrameCentring, TheFramesCentreIsTheCentreAskedFor)
{
    const juce::Rectangle<int> asked (240, 202, 800, 620);
    const struct
    {
        const char* windowManager;
        juce::BorderSize<int> frame; // top, left, bottom, right
        juce::Point<int> content;
    } cases[] = {
        {"none", {0, 0, 0, 0}, {240, 202}},
        {"openbox", {20, 1, 5, 1}, {240, 209}},
        {"icewm", {24, 5, 5, 5}, {240, 211}},
        {"fluxbox", {20, 1, 4, 1}, {240, 210}},
        {"metacity, mutter", {37, 0, 0, 0}, {240, 220}},
        {"left only", {0, 9, 0, 0}, {244, 202}},
        {"bottom heavier", {2, 0, 9, 0}, {240, 198}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.windowManager);
        const auto content = LinuxFrameCentring::contentPositionFor (asked, c.frame);
        EXPECT_EQ (content, c.content);

        // The frame's centre, in half pixels, within one of the content's.
        const auto frameLeft = content.x - c.frame.getLeft(), frameTop = content.y - c.frame.getTop();
        const auto frameWidth = asked.getWidth() + c.frame.getLeftAndRight();
        const auto frameHeight = asked.getHeight() + c.frame.getTopAndBottom();
        EXPECT_LE (std::abs (2 * frameLeft + frameWidth - 2 * asked.getCentreX()), 1);
        EXPECT_LE (std::abs (2 * frameTop + frameHeight - 2 * asked.getCentreY()), 1);
    }
}
