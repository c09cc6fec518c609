#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace veltrane
{

/** Draws the buttons of a panel, while they are at rest, from pictures of how
    they looked then.

    A full repaint spent half its instructions on the widgets' look-and-feel
    drawing (rounded faces, strokes, glyphs, per-glyph underlines) although
    nothing about them had changed. Each attached button gets a cached image
    (`Component::setCachedComponentImage`): at rest (normal state, no keyboard
    focus) and drawn at one device pixel per pixel, it draws once into a
    picture over the panel's own painting beneath it, and then only copies the
    part of that picture where it differs from the panel. Any repaint the
    button asks for (text, colour, state, focus, look-and-feel) drops its
    picture, and a button not at rest, or drawn at another scale, paints itself
    as usual. The copy is exact: the panel paints every pixel beneath its
    widgets with opaque colour, and a picture is the same drawing on the same
    pixels. Equal pictures are held once.

    The panel must be the buttons' parent, its paint must cover every pixel
    beneath them opaquely and depend on nothing but itself, and no sibling
    drawn before a button may overlap it. */
class RestingLooks final
{
public:
    explicit RestingLooks (juce::Component& panel);
    ~RestingLooks();

    /** Draws the button from its picture while at rest, from now on. */
    void attach (juce::Button&);

    /** Drops every picture: for when the panel's own painting has changed. */
    void forgetAll();

    /** The distinct pictures held and their pixel bytes. */
    int getNumPictures() const noexcept { return (int) pictures.size(); }
    size_t getPictureBytes() const;

private:
    class Look;

    juce::Image share (const juce::Image&);

    juce::Component& panel;
    std::vector<juce::Button*> buttons;
    std::vector<juce::Image> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestingLooks)
};

} // namespace veltrane
