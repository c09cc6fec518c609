// The panel's widgets drawn at rest from pictures of themselves: the same
// pixels as drawing them, whatever state a widget was left in; no text or
// shape drawn again while nothing changes; equal pictures held once.

#include "EmbeddedTypeface.h"
#include "ImageCompare.h"
#include "PanelFixture.h"
#include "RestingLooks.h"
#include "SingleLineLabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

using veltrane::GUI;
using veltrane::RestingLooks;
namespace vt = veltrane::test;

using veltrane::test::differingPixels;

namespace
{

// With a context, painting goes to that context's own target and the image returned stays blank;
// without one, the returned image holds the panel.
juce::Image render (juce::Component& panel, juce::LowLevelGraphicsContext* context = nullptr)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true,
                       juce::SoftwareImageType());

    if (context != nullptr)
    {
        juce::Graphics g (*context);
        panel.paintEntireComponent (g, true);
    }
    else
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }

    return image;
}

// The index must belong to a button or link: the cast gives null for the build label, and the
// result is dereferenced at once.
juce::Button& child (GUI& panel, int index)
{
    return *dynamic_cast<juce::Button*> (panel.getChildComponent (index));
}

// Counts what the widgets would have to draw again.
class CountingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Text reaches the renderer one glyph at a time, so one drawn "Generate" counts as eight. The
    // base call still draws.
    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        ++glyphs;
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        ++paths;
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    int glyphs = 0, paths = 0;
};

// `change` runs once on each of two panels, so it must find its widget through its argument and
// keep no state of its own.
struct StateCase
{
    const char* name;
    std::function<void (GUI&)> change;
};

} // namespace

TEST (RestingLooks, EveryWidgetStateLeavesThePixelsOfDrawingTheWidgetsThemselves)
{
    // The program's own typeface, as it draws with.
    veltrane::EmbeddedTypeface::installAsDefault();

    const StateCase cases[] = {
        {"at rest", [] (GUI&) {}},
        {"link 16 armed", [] (GUI& p) { p.buttonClicked (&child (p, vt::generateButtonIndex (16))); }},
        {"button 3 hovered",
         [] (GUI& p) { child (p, vt::generateButtonIndex (3)).setState (juce::Button::buttonOver); }},
        {"button 3 pressed",
         [] (GUI& p) { child (p, vt::generateButtonIndex (3)).setState (juce::Button::buttonDown); }},
        {"link 5 hovered",
         [] (GUI& p) { child (p, vt::releaseLinkIndex (5)).setState (juce::Button::buttonOver); }},
        {"button 3 recoloured",
         [] (GUI& p) {
             child (p, vt::generateButtonIndex (3))
                 .setColour (juce::TextButton::buttonColourId, juce::Colours::red);
         }},
        {"link 5 moved", [] (GUI& p) { child (p, vt::releaseLinkIndex (5)).setTopLeftPosition (300, 20); }},
        {"credit link retitled",
         [] (GUI& p) { child (p, vt::creditLinkIndex).setButtonText ("Someone else"); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Fresh panels for each case keep one case's colours, positions and texts out of the next.
        GUI cached;
        GUI direct;
        cached.setSize (810, 650);
        direct.setSize (810, 650);

        // Taking the cached images off makes these widgets paint themselves, which gives the
        // reference pixels.
        for (auto* widget : direct.getChildren())
            widget->setCachedComponentImage (nullptr);

        // Pictures taken before the change must not outlive it.
        render (cached);
        c.change (cached);
        c.change (direct);
        const auto expected = render (direct);
        EXPECT_EQ (0, differingPixels (expected, render (cached)));

        // And back at rest, from new pictures.
        for (auto* panel : {&cached, &direct})
            for (auto* widget : panel->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (widget))
                    button->setState (juce::Button::buttonNormal);

        // Just hover and press have been undone; a red button, a moved link or a new title stays,
        // alike on both panels. This first render lets new pictures be taken, and the next is
        // compared.
        render (cached);
        EXPECT_EQ (0, differingPixels (render (direct), render (cached)));
    }
}

TEST (RestingLooks, ARepaintAtRestDrawsNoTextAndNoShapeAndAHoveredButtonOnlyItself)
{
    GUI panel;
    panel.setSize (810, 650);
    // Pictures are taken while rendering, so this discarded pass has to come before counting.
    render (panel);

    // The build label draws itself each time (one line of its glyphs, no shape).
    auto* label = dynamic_cast<juce::Label*> (panel.getChildComponent (vt::buildLabelIndex));
    ASSERT_NE (nullptr, label);
    // Spaces put no glyph on the target, so they are taken out: "Build version 2.0" on one line
    // leaves 5 + 7 + 3 = 15 glyphs.
    const auto labelGlyphs =
        veltrane::SingleLineLabel::asOneLine (label->getText()).removeCharacters (" ").length();

    juce::Image target (juce::Image::ARGB, 810, 650, true, juce::SoftwareImageType());
    {
        CountingRenderer atRest (target);
        render (panel, &atRest);
        EXPECT_EQ (labelGlyphs, atRest.glyphs);
        EXPECT_EQ (0, atRest.paths);
    }

    child (panel, vt::generateButtonIndex (3)).setState (juce::Button::buttonOver);
    CountingRenderer hovered (target);
    render (panel, &hovered);
    // The eight letters of the hovered button's caption come on top of the label's, 15 + 8 = 23; a
    // neighbour redrawing its caption too would raise the count.
    EXPECT_EQ (labelGlyphs + juce::String ("Generate").length(), hovered.glyphs);
    EXPECT_GT (hovered.paths, 0);
}

TEST (RestingLooks, EqualPicturesAreHeldOnceAndAChangedOneOnItsOwn)
{
    // One flat colour lies beneath both buttons, so pictures taken at different places can be
    // equal.
    struct Flat final : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff336699)); }
    } panel;

    panel.setSize (300, 100);
    juce::TextButton first ("first"), second ("second");

    for (auto* button : {&first, &second})
    {
        panel.addAndMakeVisible (*button);
        button->setButtonText ("Same");
    }

    first.setBounds (10, 10, 80, 30);
    second.setBounds (150, 50, 80, 30);

    {
        // Scoped to end before the buttons do, so the check after the block can see that a widget
        // has been left without a cached image.
        RestingLooks looks (panel);
        looks.attach (first);
        looks.attach (second);

        render (panel);
        EXPECT_EQ (1, looks.getNumPictures());
        // One 80 x 30 picture at three bytes a pixel is 7200 bytes, not twice that for two
        // buttons.
        EXPECT_EQ ((size_t) 80 * 30 * 3, looks.getPictureBytes());

        second.setButtonText ("Other");
        render (panel);
        EXPECT_EQ (2, looks.getNumPictures());

        // The old picture goes once no widget draws it.
        second.setButtonText ("Same");
        // Both buttons share the first picture again, then one leaves it for "Third". "Same" and
        // "Third" are in use; "Other" still held would make three.
        render (panel);
        first.setButtonText ("Third");
        render (panel);
        EXPECT_EQ (2, looks.getNumPictures());
    }

    EXPECT_EQ (nullptr, first.getCachedComponentImage());
}

TEST (RestingLooks, AWidgetMovedOnAShownPanelIsDrawnOverWhatIsBeneathItNow)
{
    const vt::ScopedStandaloneProcess standalone;

    // Two colours, so that a picture taken over the one is wrong over the other.
    struct Halves final : public juce::Component
    {
        // At a width of 300 the colours meet at x = 150, so the move from x = 10 to x = 200 takes
        // the 80-pixel button wholly from one to the other.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff336699));
            g.setColour (juce::Colour (0xffcc8800));
            g.fillRect (getLocalBounds().removeFromRight (getWidth() / 2));
        }
    };

    Halves cached, direct;
    juce::TextButton cachedButton ("cached"), directButton ("direct");
    RestingLooks looks (cached);

    for (auto [panel, button] : {std::pair<Halves*, juce::TextButton*>{&cached, &cachedButton},
                                 std::pair<Halves*, juce::TextButton*>{&direct, &directButton}})
    {
        panel->setSize (300, 100);
        panel->addAndMakeVisible (*button);
        button->setButtonText ("Moved");
        button->setBounds (10, 10, 80, 30);
        // Shown, a move repaints only the parent, which leaves the widget's cached image be.
        panel->addToDesktop (0);
        panel->setVisible (true);
    }

    looks.attach (cachedButton);
    // Takes the picture over the left colour, before the move; without this render there would be
    // none to go stale.
    render (cached);

    for (auto* button : {&cachedButton, &directButton})
        button->setTopLeftPosition (200, 50);

    EXPECT_EQ (0, differingPixels (render (direct), render (cached)));

    for (auto* panel : {&cached, &direct})
        panel->removeFromDesktop();
}
