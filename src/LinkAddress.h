#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veltrane
{

/** What a click on one of the panel's links hands to the browser, for the
    context menu's copy and the failure report to say exactly that. */
class LinkAddress final
{
public:
    /** Exactly the text a click on the link hands to the browser; empty when a
        click opens nothing. */
    static juce::String launchAddressOf (const juce::HyperlinkButton& link);

    /** The hyperlinks among the panel's children, in child order. */
    static std::vector<juce::HyperlinkButton*> linksOf (juce::Component& panel);

    LinkAddress() = delete;
};

} // namespace veltrane
