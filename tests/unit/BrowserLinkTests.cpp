// A link draws itself exactly as the framework's hyperlink does, in every
// state, without laying out its text through the framework's cache.

#include "BrowserLink.h"
#include "EmbeddedTypeface.h"
#include "ImageCompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <memory>

using veltrane::test::differingPixels;

namespace
{

// Renders one button over an opaque background into a new software image and returns it. The image
// is 6 pixels larger each way and the origin is moved by 3, so a 60 x 16 link sits inside 66 x 22
// with a margin that exposes anything painted outside its bounds.
juce::Image drawn (juce::Button& link, juce::Colour beneath)
{
    juce::Image image (juce::Image::ARGB, link.getWidth() + 6, link.getHeight() + 6, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (beneath);
    g.setOrigin (3, 3);
    link.paintEntireComponent (g, true);
    return image;
}

// Counts the pixels that are not exactly the background colour, so even faint antialiased edges
// count.
int inkedPixels (const juce::Image& image, juce::Colour beneath)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) != beneath ? 1 : 0;

    return count;
}

} // namespace

TEST (BrowserLink, DrawsTheSamePixelsAsTheFrameworksLinkInEveryState)
{
    // Comes before any link is drawn, so that both classes render with the same default typeface.
    veltrane::EmbeddedTypeface::installAsDefault();

    struct Case
    {
        const char* text;
        int width, height;
        juce::Colour colour;
        bool enabled, over, down;
    };

    // The panel's release labels and captions, an armed link, a text too long
    // for its box (ellipses), another height; at rest, hovered, pressed, disabled.
    const Case cases[] = {
        {"2021.2", 60, 16, juce::Colour (0xff0f0f0f), true, false, false},
        {"DOWNLOAD", 88, 16, juce::Colour (0xff0000ee), true, false, false},
        {"DOWNLOAD", 88, 16, juce::Colour (0xff0000ee), true, true, false},
        {"DOWNLOAD", 88, 16, juce::Colour (0xff0000ee), true, true, true},
        {"Terms of Use", 94, 22, juce::Colours::white, true, false, false},
        {"Terms of Use", 94, 22, juce::Colours::white, false, false, false},
        {"Doved Integrated Performance Primitives", 120, 20, juce::Colours::white, true, false, false},
        {"Windows", 70, 31, juce::Colour (0xff7fb2ff), true, true, false},
    };

    for (const auto& c : cases)
    {
        veltrane::BrowserLink ours (c.text, juce::URL ("https://example.invalid/"));
        juce::HyperlinkButton framework (c.text, juce::URL ("https://example.invalid/"));

        // The casts give the braced list a single element type, so both links go through identical
        // setup.
        for (juce::Button* link : {(juce::Button*) &ours, (juce::Button*) &framework})
        {
            link->setSize (c.width, c.height);
            link->setColour (juce::HyperlinkButton::textColourId, c.colour);
            link->setEnabled (c.enabled);
            // Down takes precedence over hover: a case with both flags set is drawn pressed. The
            // state is set after the enablement, so it is the last thing to decide how the button
            // looks.
            link->setState (c.down ? juce::Button::buttonDown
                                   : (c.over ? juce::Button::buttonOver : juce::Button::buttonNormal));
        }

        // A dark and a light background, since blending errors that hide on one can show on the
        // other. White text on 0xfff2f2f2 is faint but still counts as ink.
        for (const auto beneath : {juce::Colour (0xff1d3b66), juce::Colour (0xfff2f2f2)})
        {
            const auto expected = drawn (framework, beneath);
            const auto actual = drawn (ours, beneath);

            // Two blank images would compare equal, so the reference must show more than 20 inked
            // pixels before the comparison means anything.
            ASSERT_GT (inkedPixels (expected, beneath), 20) << c.text;
            EXPECT_EQ (0, differingPixels (expected, actual))
                << "\"" << c.text << "\" " << c.width << " x " << c.height << (c.over ? " over" : "")
                << (c.down ? " down" : "") << (c.enabled ? "" : " disabled");
        }
    }
}

TEST (BrowserLink, KeepsNoLaidOutTextOnceDrawn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
#endif
    veltrane::EmbeddedTypeface::installAsDefault();

    // Heap bytes still held once links of distinct texts, made of glyphs
    // already drawn, have been drawn and deleted.
    const auto heldAfterDrawing = [] (auto makeLink, int first)
    {
        // Bytes in allocated heap blocks, as reported by glibc; only the difference between two
        // readings is used.
        const auto before = mallinfo2().uordblks;

        // A first value of 10 gives the texts 2010.2 to 2049.2. Callers pass separate ranges so
        // that a measured text has not been laid out by an earlier run.
        for (int i = first; i < first + 40; ++i)
        {
            auto link = makeLink ("20" + juce::String (i) + ".2");
            link->setSize (60, 16);
            // The returned image is destroyed at the end of this statement and the link at the end
            // of the iteration, so neither is counted as held.
            drawn (*link, juce::Colours::white);
        }

        // Both readings are unsigned; converting them first lets a shrinking heap give a negative
        // result instead of a huge one.
        return (long long) mallinfo2().uordblks - (long long) before;
    };

    const auto ours = [] (const juce::String& text)
    { return std::make_unique<veltrane::BrowserLink> (text, juce::URL ("https://example.invalid/")); };
    const auto framework = [] (const juce::String& text)
    { return std::make_unique<juce::HyperlinkButton> (text, juce::URL ("https://example.invalid/")); };

    // Every glyph and the framework's caches set up first.
    heldAfterDrawing (ours, 10);
    // These two runs already draw every digit and the dot, so the measured runs add new texts but
    // no new glyphs.
    heldAfterDrawing (framework, 10);

    const auto oursHeld = heldAfterDrawing (ours, 50);
    const auto frameworkHeld = heldAfterDrawing (framework, 100);

    // The control measurement: more than 500 bytes a link, 20000 in total, must remain for the
    // framework, or the limit of 2000 below would prove nothing.
    EXPECT_GT (frameworkHeld, 40 * 500)
        << "the framework's link no longer keeps its layouts: nothing to compare";
    EXPECT_LT (oursHeld, 40 * 50) << oursHeld << " bytes held, the framework's link " << frameworkHeld;
}
