#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veltrane
{

/** Says that no browser could be started for an address, shows the address and
    offers to copy it. A window of its own, not modal: the panel stays usable. */
class LaunchFailureWindow final : public juce::DocumentWindow
{
public:
    /** Centred on `centreAround`; `onClose` runs when the user closes it and is
        expected to delete it later, not from inside the call. */
    LaunchFailureWindow (const juce::String& address, juce::Component& centreAround,
                         std::function<void (LaunchFailureWindow&)> onClose);
    ~LaunchFailureWindow() override;

    void closeButtonPressed() override;

    /** A dialog to screen readers, which then read its message with its title. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const juce::String& getAddress() const noexcept { return address; }

    /** The texts the window shows, translated. */
    static juce::String titleText();
    static juce::String messageText();

    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 176;
    static constexpr int buttonWidth = 120;
    static constexpr int buttonHeight = 28;
    static constexpr int margin = 16;

    /** Where the two buttons sit in the content. */
    static juce::Rectangle<int> copyButtonBounds();
    static juce::Rectangle<int> closeButtonBounds();

private:
    class Content;

    const juce::String address;
    std::function<void (LaunchFailureWindow&)> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchFailureWindow)
};

} // namespace veltrane
