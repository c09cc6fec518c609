#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** The framework's hyperlink, keeping what its launch answered.

    HyperlinkButton::clicked hands the address to URL::launchInDefaultBrowser
    and drops the result, which on Windows is ShellExecute's: whether the
    address's program (its association) could be started at all. */
class BrowserLink final : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

    /** Whether the last click had an address and no program could be started
        for it. */
    bool lastLaunchFailed() const noexcept { return launchFailed; }

    /** The same for the newest click of any link: asked on the message thread
        right after that click's launch. */
    static bool newestLaunchFailed() noexcept;

protected:
    void clicked() override;

    /** HyperlinkButton's own drawing, with the text laid out here each time
        rather than through the framework's cache of laid-out texts
        (Graphics::drawText), which holds about 2 KiB a link for the
        program's life: a link at rest is drawn from a picture of itself and
        lays out nothing. The link's font is the framework's default for it;
        setFont is not followed. */
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    // Button repaints itself when it takes or loses the focus. A link looks the
    // same either way (the focus ring shows it), so that repaint would draw the
    // same pixels again: when a window manager focuses the new window, a second
    // drawing of its first frame's first control.
    void focusGained (FocusChangeType) override {}
    void focusLost (FocusChangeType) override {}

private:
    // As Button's own: every click comes to the one above.
    void clicked (const juce::ModifierKeys&) override { clicked(); }

    bool launchFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserLink)
};

} // namespace veltrane
