/*
 * Works out the address text a link launches and gathers a panel's links.
 */
#include "LinkAddress.h"

namespace veltrane
{

juce::String LinkAddress::launchAddressOf (const juce::HyperlinkButton& link)
{
    // As the hyperlink widget and URL::launchInDefaultBrowser form it.
    const auto url = link.getURL();

    if (!url.isWellFormed())
        return {};

    auto text = url.toString (true);

    // Without a colon there is no scheme: name@host becomes mailto:name@host.
    if (text.containsChar ('@') && !text.containsChar (':'))
        text = "mailto:" + text;

    return text;
}

std::vector<juce::HyperlinkButton*> LinkAddress::linksOf (juce::Component& panel)
{
    std::vector<juce::HyperlinkButton*> links;

    // Direct children only, in child order; links nested deeper are not found.
    for (auto* child : panel.getChildren())
        if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
            links.push_back (link);

    return links;
}

} // namespace veltrane
