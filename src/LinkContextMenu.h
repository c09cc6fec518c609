#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veltrane
{

/** The context menu of the panel's links, "Open in Browser" and "Copy Address",
    for copying an installer's address to fetch it elsewhere. It opens on a right
    click, and on a focused link with the Menu key or Shift+F10; Ctrl+C on a
    focused link copies its address. A link that opens nothing (a release link
    whose Generate button was not pressed) shows both items disabled.

    It attaches itself to every hyperlink among the panel's children and adds no
    child of its own. */
class LinkContextMenu final : private juce::MouseListener, private juce::KeyListener
{
public:
    explicit LinkContextMenu (juce::Component& panel);
    ~LinkContextMenu() override;

    enum ItemId
    {
        openInBrowserItem = 1,
        copyAddressItem
    };

    /** The menu for a link as it is now. */
    static juce::PopupMenu menuFor (const juce::HyperlinkButton& link);

    /** Runs a chosen item on a link; 0 (nothing chosen) does nothing. */
    static void perform (juce::HyperlinkButton& link, int itemId);

    /** Puts the link's address on the clipboard; false, leaving it alone, when the
        link has none. */
    static bool copyAddress (const juce::HyperlinkButton& link);

    /** Shows the menu for a link, at the mouse or, from the keyboard, below it. */
    static void show (juce::HyperlinkButton& link, bool atMouse);

private:
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    std::vector<juce::Component::SafePointer<juce::HyperlinkButton>> links;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkContextMenu)
};

} // namespace veltrane
