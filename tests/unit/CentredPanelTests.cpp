// The panel inside whatever size a window manager imposes on the window: held
// to its limits, centred, clipped alike on both sides, the fill colour around
// it, and clicks and accessible nodes at its moved place.

#include "ApplicationFixture.h"
#include "CentredPanel.h"
#include "GUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using veltrane::CentredPanel;
using veltrane::GUI;
using veltrane::VeltraneApplication;

namespace
{
constexpr juce::uint32 fill = GUI::fillColour;
constexpr juce::uint32 sentinel = 0xffff00ff;

std::unique_ptr<CentredPanel> makeHolder()
{
    using W = VeltraneApplication::MainWindow;
    return std::make_unique<CentredPanel> (
        std::make_unique<GUI>(), juce::Rectangle<int> (W::minimumWidth, W::minimumHeight),
        juce::Rectangle<int> (W::maximumWidth, W::maximumHeight), juce::Colour (fill));
}

std::vector<juce::Rectangle<int>> childBounds (const juce::Component& c)
{
    std::vector<juce::Rectangle<int>> bounds;
    for (auto* child : c.getChildren())
        bounds.push_back (child->getBounds());
    return bounds;
}

juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (sentinel));
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Edges that a clip cuts through are smoothed from another origin: a level or two apart.
bool differs (juce::uint32 argb, juce::Colour expected)
{
    const auto shown = juce::Colour (argb);
    return std::abs (shown.getRed() - expected.getRed()) > 3 ||
           std::abs (shown.getGreen() - expected.getGreen()) > 3 ||
           std::abs (shown.getBlue() - expected.getBlue()) > 3 || shown.getAlpha() != expected.getAlpha();
}

struct Case
{
    int width, height;
    juce::Rectangle<int> panel;
};

// Inside the limits the panel fills the area; past them it keeps its nearest
// size, centred; below the minimum it is cut alike on both sides (the odd pixel
// goes to the left and top).
const Case cases[] = {
    {800, 620, {0, 0, 800, 620}},      {810, 650, {0, 0, 810, 650}},     {805, 640, {0, 0, 805, 640}},
    {1276, 771, {233, 60, 810, 650}},  {1280, 763, {235, 56, 810, 650}}, {1277, 1000, {233, 175, 810, 650}},
    {640, 1000, {-80, 175, 800, 650}}, {701, 500, {-50, -60, 800, 620}}, {805, 1024, {0, 187, 805, 650}},
    {1, 1, {-400, -310, 800, 620}},    {2000, 630, {595, 0, 810, 630}},
};
} // namespace

TEST (CentredPanel, HoldsThePanelToItsLimitsCentredAndLeavesItsWidgetsWhereTheyAre)
{
    auto holder = makeHolder();
    auto& panel = holder->getPanel();
    EXPECT_EQ (holder->getBounds(), juce::Rectangle<int> (0, 0, 800, 619)) << "the panel's own size first";
    const auto widgets = childBounds (panel);
    ASSERT_EQ (widgets.size(), 68u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        holder->setSize (c.width, c.height);
        EXPECT_EQ (panel.getBounds(), c.panel);
        EXPECT_EQ (childBounds (panel), widgets);

        // What is left over, or cut off, differs by a pixel at most between the sides.
        const auto left = c.panel.getX(), right = c.width - c.panel.getRight();
        const auto top = c.panel.getY(), bottom = c.height - c.panel.getBottom();
        EXPECT_LE (std::abs (left - right), 1);
        EXPECT_LE (std::abs (top - bottom), 1);
    }
}

TEST (CentredPanel, PaintsEveryPixelTheFillAroundThePanelAndThePanelAtItsPlace)
{
    auto holder = makeHolder();
    auto& panel = holder->getPanel();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        holder->setSize (c.width, c.height);
        const auto shown = render (*holder);
        const auto alone = render (panel);

        int wrongFill = 0, wrongPanel = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const auto argb = shown.getPixelAt (x, y).getARGB();
                if (!c.panel.contains (x, y))
                    wrongFill += argb != fill ? 1 : 0;
                else
                    wrongPanel +=
                        differs (argb, alone.getPixelAt (x - c.panel.getX(), y - c.panel.getY())) ? 1 : 0;
            }
        EXPECT_EQ (wrongFill, 0);
        EXPECT_EQ (wrongPanel, 0);
    }
}

TEST (CentredPanel, ClicksAndAccessibleNodesFindTheWidgetsAtTheirMovedPlace)
{
    auto holder = makeHolder();
    auto& panel = holder->getPanel();
    holder->setVisible (true); // hit-testing skips hidden components
    panel.setVisible (true);
    holder->setSize (1276, 771);
    const auto offset = juce::Point<int> (233, 60);

    for (auto* widget : panel.getChildren())
    {
        const auto centre = widget->getBounds().getCentre();
        EXPECT_EQ (holder->getComponentAt (centre + offset), widget);
        EXPECT_EQ (holder->getLocalArea (widget, widget->getLocalBounds()), widget->getBounds() + offset);
    }
}

class ImposedSizeTest : public veltrane::test::ApplicationTest
{
};

TEST_F (ImposedSizeTest, TheWindowGivesItsWholeAreaToTheHolderAndTheWindowsGreyNeverShows)
{
    EXPECT_TRUE (holder->isOpaque());
    EXPECT_EQ (holder->getBounds(), window->getLocalBounds());
    EXPECT_EQ (panel->getBounds(), window->getLocalBounds());

    // As the framework's peer takes a size that a window manager imposed.
    window->setBounds (window->getX(), window->getY(), 1280, 763);
    EXPECT_EQ (holder->getBounds(), window->getLocalBounds());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (235, 56, 810, 650));

    const auto shown = render (*window);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1279, 762}, std::pair{234, 400}, std::pair{1045, 400},
                        std::pair{600, 55}, std::pair{600, 706}})
        EXPECT_EQ (shown.getPixelAt (x, y).getARGB(), fill) << x << ", " << y;

    // Screen readers find the panel where they found it before: the holder is no node of its own.
    auto* holderNode = holder->getAccessibilityHandler();
    auto* windowNode = window->getAccessibilityHandler();
    ASSERT_NE (holderNode, nullptr);
    ASSERT_NE (windowNode, nullptr);
    EXPECT_TRUE (holderNode->isIgnored());
    const auto children = windowNode->getChildren();
    EXPECT_EQ (std::count (children.begin(), children.end(), holderNode), 0);
    EXPECT_EQ (std::count (children.begin(), children.end(), panel->getAccessibilityHandler()), 1);
    EXPECT_EQ (panel->getAccessibilityHandler()->getParent(), windowNode);
}
