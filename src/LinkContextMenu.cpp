#include "LinkContextMenu.h"

#include "LinkAddress.h"
#include "platform/PlatformHooks.h"

namespace veltrane
{

LinkContextMenu::LinkContextMenu (juce::Component& panel)
{
    for (auto* link : LinkAddress::linksOf (panel))
    {
        link->addMouseListener (this, false);
        link->addKeyListener (this);
        links.emplace_back (link);
    }
}

LinkContextMenu::~LinkContextMenu()
{
    // A menu left open would outlive the links it acts on.
    juce::PopupMenu::dismissAllActiveMenus();

    for (auto& link : links)
    {
        if (link != nullptr)
        {
            link->removeMouseListener (this);
            link->removeKeyListener (this);
        }
    }
}

juce::PopupMenu LinkContextMenu::menuFor (const juce::HyperlinkButton& link)
{
    const auto hasAddress = LinkAddress::launchAddressOf (link).isNotEmpty();

    juce::PopupMenu menu;
    menu.addItem (openInBrowserItem, juce::translate ("Open in Browser"), hasAddress);
    menu.addItem (copyAddressItem, juce::translate ("Copy Address"), hasAddress);
    return menu;
}

void LinkContextMenu::perform (juce::HyperlinkButton& link, int itemId)
{
    // Opening goes the way of a click, so that it behaves exactly like one.
    if (itemId == openInBrowserItem && LinkAddress::launchAddressOf (link).isNotEmpty())
        link.triggerClick();
    else if (itemId == copyAddressItem)
        copyAddress (link);
}

bool LinkContextMenu::copyAddress (const juce::HyperlinkButton& link)
{
    const auto address = LinkAddress::launchAddressOf (link);

    if (address.isEmpty())
        return false;

    juce::SystemClipboard::copyTextToClipboard (address);
    return true;
}

void LinkContextMenu::show (juce::HyperlinkButton& link, bool atMouse)
{
    auto options = juce::PopupMenu::Options().withTargetComponent (&link);

    if (atMouse)
        options = options.withTargetScreenArea (
            juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition()));

    juce::Component::SafePointer<juce::HyperlinkButton> target (&link);
    menuFor (link).showMenuAsync (options,
                                  [target] (int itemId)
                                  {
                                      if (target != nullptr)
                                          perform (*target, itemId);
                                  });
}

void LinkContextMenu::mouseDown (const juce::MouseEvent& e)
{
    // The open menu is modal, which sends the link a mouse exit and leaves it up:
    // the button's release that follows is no click.
    if (!e.mods.isPopupMenu())
        return;

    if (auto* link = dynamic_cast<juce::HyperlinkButton*> (e.eventComponent))
        show (*link, true);
}

bool LinkContextMenu::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    auto* link = dynamic_cast<juce::HyperlinkButton*> (origin);

    if (link == nullptr)
        return false;

    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0))
        return copyAddress (*link);

    if (key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
    {
        show (*link, false);
        return true;
    }

    return false;
}

bool LinkContextMenu::keyStateChanged (bool isKeyDown, juce::Component* origin)
{
    // On Linux the Menu key arrives only as a change of key state; while the menu
    // is open it takes the keys, so a held key cannot open it twice.
    if (auto* link = dynamic_cast<juce::HyperlinkButton*> (origin);
        link != nullptr && isKeyDown && PlatformHooks::isMenuKeyDown())
    {
        show (*link, false);
        return true;
    }

    return false;
}

} // namespace veltrane
