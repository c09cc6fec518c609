#include "LaunchFailureWindow.h"

#include "platform/PlatformHooks.h"

namespace veltrane
{

/** The message, the address (selectable, read-only) and the two buttons. */
class LaunchFailureWindow::Content final : public juce::Component
{
public:
    Content (const juce::String& addressText, std::function<void()> closeWindow)
        : close (std::move (closeWindow))
    {
        message.setText (messageText(), juce::dontSendNotification);
        message.setJustificationType (juce::Justification::topLeft);
        message.setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (message);

        address.setMultiLine (true, true);
        address.setReadOnly (true);
        address.setCaretVisible (false);
        address.setScrollbarsShown (false);
        address.setText (addressText, false);
        address.setTitle (juce::translate ("Address"));
        // A read-only editor is static text to a screen reader, which speaks its
        // name and not what it holds: the address goes with it as its description.
        address.setDescription (addressText);
        addAndMakeVisible (address);

        copyButton.setButtonText (juce::translate ("Copy Address"));
        copyButton.onClick = [addressText] { juce::SystemClipboard::copyTextToClipboard (addressText); };
        addAndMakeVisible (copyButton);

        closeButton.setButtonText (juce::translate ("Close"));
        closeButton.onClick = [this] { close(); };
        addAndMakeVisible (closeButton);

        // The window hands its focus to the first in this order when it is activated.
        copyButton.setExplicitFocusOrder (1);
        closeButton.setExplicitFocusOrder (2);
        address.setExplicitFocusOrder (3);

        setTitle (titleText());
        setDescription (messageText());
        setSize (contentWidth, contentHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (margin);
        message.setBounds (area.removeFromTop (40));
        area.removeFromBottom (buttonHeight + margin / 2);
        address.setBounds (area);
        copyButton.setBounds (copyButtonBounds());
        closeButton.setBounds (closeButtonBounds());
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey)
        {
            close();
            return true;
        }

        // Copying is what the window is for: Return does it wherever the focus is.
        if (key == juce::KeyPress::returnKey)
        {
            copyButton.triggerClick();
            return true;
        }

        return false;
    }

private:
    std::function<void()> close;
    juce::Label message;
    juce::TextEditor address;
    juce::TextButton copyButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

LaunchFailureWindow::LaunchFailureWindow (const juce::String& addressText, juce::Component& centreAround,
                                          std::function<void (LaunchFailureWindow&)> onCloseRequest)
    : DocumentWindow (titleText(),
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                          juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::closeButton, true)
    , address (addressText)
    , onClose (std::move (onCloseRequest))
{
    setUsingNativeTitleBar (true);

    auto content = std::make_unique<Content> (address, [this] { closeButtonPressed(); });
    setContentOwned (content.release(), true); // the window takes ownership

    setResizable (false, false);
    // Activated, a top-level window that wants the focus keeps it, and no key
    // reaches the buttons; this way it passes on to Copy Address.
    setWantsKeyboardFocus (false);
    centreAroundComponent (&centreAround, getWidth(), getHeight());
    PlatformHooks::keepAbove (*this, centreAround);
    setVisible (true);
    toFront (true);

    // For screen readers, where the framework has a bridge to them.
    juce::AccessibilityHandler::postAnnouncement (titleText() + ". " + messageText() + " " + address,
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
}

LaunchFailureWindow::~LaunchFailureWindow() = default;

std::unique_ptr<juce::AccessibilityHandler> LaunchFailureWindow::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

void LaunchFailureWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose (*this);
}

juce::String LaunchFailureWindow::titleText()
{
    return juce::translate ("Browser Not Started");
}

juce::String LaunchFailureWindow::messageText()
{
    return juce::translate ("No web browser could be started for this address. Copy it to download the "
                            "installer with another program or on another machine.");
}

juce::Rectangle<int> LaunchFailureWindow::copyButtonBounds()
{
    return {contentWidth - margin - 2 * buttonWidth - margin / 2, contentHeight - margin - buttonHeight,
            buttonWidth, buttonHeight};
}

juce::Rectangle<int> LaunchFailureWindow::closeButtonBounds()
{
    return {contentWidth - margin - buttonWidth, contentHeight - margin - buttonHeight, buttonWidth,
            buttonHeight};
}

} // namespace veltrane
