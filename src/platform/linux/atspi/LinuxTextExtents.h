#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veltrane
{

/** Where a widget draws its text, character by character, in its own
    coordinates: what flat review reads and magnifiers follow.

    The framework's accessibility handlers of buttons and labels have no text
    interface, so nothing in it knows where a character lands. This lays the
    text out as the framework's painting does: a text button's through its
    look-and-feel's font and indents, fitted on up to two lines; a link's in
    the framework's default link font (the height's 0.7, which the widget does
    not let anyone read back; our links keep it), on one line cut short with an
    ellipsis; a label's in its look-and-feel's font inside its border, on one
    line. */
struct LinuxTextExtents final
{
    /** What a button or label shows, as it is drawn: a label's line breaks are spaces, its ends trimmed. */
    static juce::String drawnText (juce::Component&);

    /** One box per character of drawnText(); empty boxes for characters not drawn. */
    static std::vector<juce::Rectangle<float>> characterBounds (juce::Component&);

    LinuxTextExtents() = delete;
};

} // namespace veltrane
