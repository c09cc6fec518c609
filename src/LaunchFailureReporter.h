#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace veltrane
{

class LaunchFailureWindow;
class LaunchWatch;

/** Watches what the panel's links launch and, when no browser could be started
    for one, shows a LaunchFailureWindow with that link's address. Each click is
    judged on its own, so two quick clicks never mix their addresses up; an
    address that already has its window brings that window to the front.

    It judges launches only once given a watch (the platform's: on Linux the
    browser chain's outcome, on Windows ShellExecute's answer); until then it
    does nothing. */
class LaunchFailureReporter final : private juce::Button::Listener
{
public:
    explicit LaunchFailureReporter (juce::Component& panel);
    ~LaunchFailureReporter() override;

    /** Judges the links' launches from now on with this watch; nullptr stops. */
    void watchLaunchesWith (std::unique_ptr<LaunchWatch>);

    /** Shows the window for an address that no browser could be started for. */
    void reportFailure (const juce::String& address);

    /** The windows now open, oldest first. */
    juce::Array<LaunchFailureWindow*> getWindows() const;

private:
    void buttonClicked (juce::Button*) override;
    void closeWindow (LaunchFailureWindow*);

    juce::Component& panel;
    std::vector<juce::Component::SafePointer<juce::HyperlinkButton>> links;
    std::vector<std::unique_ptr<LaunchFailureWindow>> windows;

    std::unique_ptr<LaunchWatch> launchWatch;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LaunchFailureReporter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchFailureReporter)
};

} // namespace veltrane
