#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** A label whose text is always laid out as one line, whatever its line
    breaks and typeface. The framework lays out any text holding a line break
    as wrapped lines and never squeezes them, so in a slightly wider face a
    text like "Build version 2.0\n" breaks at its space and the box clips the
    second line. This label draws the text with its line breaks as spaces and
    its ends trimmed, which the framework fits to the box as it does a
    single-line label: squeezed down to the minimum horizontal scale, then
    shortened. Its text itself is kept as given. */
class SingleLineLabel final : public juce::Label
{
public:
    using juce::Label::Label;

    /** The text as this label draws it. */
    static juce::String asOneLine (const juce::String& text);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleLineLabel)
};

} // namespace veltrane
