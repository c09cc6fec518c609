#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace veltrane
{

class LaunchFailureReporter;
class LinkContextMenu;
class RestingLooks;

/** The installer panel: 30 Generate buttons, their 30 release links, the
    informational links and the build label, laid over the artwork at fixed
    places. A Generate button arms its row's link with the installer address.

    The class name and the member names btn1...btn30 and link1...link30 are
    fixed on purpose: they are the names the program was specified with. */
class GUI final : public juce::Component, public juce::Button::Listener
{
public:
    GUI();

    /** Builds the panel over other artwork bytes; the embedded picture is the
        ordinary choice, this one lets a test hand in any data. */
    GUI (const void* artworkData, size_t artworkSize);

    ~GUI() override;

    /** Takes the artwork now if it is still being decoded at start-up, waiting
        for it; otherwise the first paint does, when the window's image for it is
        already made and the decode's work buffer is still held beside it. */
    void takeArtwork();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    static constexpr int artworkWidth = 800;
    static constexpr int artworkHeight = 619;
    static constexpr juce::uint32 fillColour = 0xffe3e3e3;

    /** What reports the links' launches that started no browser. */
    LaunchFailureReporter& getLaunchFailureReporter() noexcept { return *launchFailureReporter; }

    /** The pictures the widgets at rest are drawn from. */
    const RestingLooks& getRestingLooks() const noexcept { return *restingLooks; }

    /** The embedded artwork's bytes, as the panel decodes them. */
    static const void* embeddedArtworkData() noexcept;
    static size_t embeddedArtworkSize() noexcept;

private:
    using ButtonMember = std::unique_ptr<juce::TextButton> GUI::*;
    using LinkMember = std::unique_ptr<juce::HyperlinkButton> GUI::*;

    /** The Generate buttons and release links in entry order; entry n uses index n - 1. */
    static const std::array<ButtonMember, 30> generateButtons;
    static const std::array<LinkMember, 30> releaseLinks;

    void addGenerateButton (int entryNumber);
    void addReleaseLink (int entryNumber);
    void addCaptionLink (LinkMember, const char* title, const char* description, const juce::String& address,
                         juce::Rectangle<int> bounds, int focusOrder);
    void addTextLink (LinkMember, const juce::String& text, const juce::String& address, juce::Colour colour,
                      juce::Rectangle<int> bounds, int focusOrder);
    void addBuildLabel();

    // Declaration order is creation order, child order and destruction order. The
    // names btn1...btn30 and link1...link30 are fixed on purpose (see above).
    std::unique_ptr<juce::TextButton> btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btn10;
    std::unique_ptr<juce::TextButton> btn11, btn12, btn13, btn14, btn15, btn16, btn17, btn18, btn19, btn20;
    std::unique_ptr<juce::TextButton> btn21, btn22, btn23, btn24, btn25, btn26, btn27, btn28, btn29, btn30;
    std::unique_ptr<juce::HyperlinkButton> productLink;
    std::unique_ptr<juce::HyperlinkButton> link1;
    std::unique_ptr<juce::HyperlinkButton> windowsLink;
    std::unique_ptr<juce::HyperlinkButton> macintoshLink;
    std::unique_ptr<juce::HyperlinkButton> linuxLink;
    std::unique_ptr<juce::HyperlinkButton> link2, link3, link4, link5, link6, link7, link8, link9, link10;
    std::unique_ptr<juce::HyperlinkButton> link11, link12, link13, link14, link15, link16, link17, link18,
        link19, link20;
    std::unique_ptr<juce::HyperlinkButton> link21, link22, link23, link24, link25, link26, link27, link28,
        link29, link30;
    std::unique_ptr<juce::Label> buildLabel;
    std::unique_ptr<juce::HyperlinkButton> termsLink;
    std::unique_ptr<juce::HyperlinkButton> trademarksLink;
    std::unique_ptr<juce::HyperlinkButton> creditLink;
    juce::Image backgroundImage;
    // Artwork still being decoded at start-up, taken at the first paint.
    const void* pendingArtworkData = nullptr;
    size_t pendingArtworkSize = 0;

    // What the links do besides opening: not children of the panel.
    std::unique_ptr<LinkContextMenu> linkContextMenu;
    std::unique_ptr<LaunchFailureReporter> launchFailureReporter;

    // The buttons and links at rest, drawn from pictures of them.
    std::unique_ptr<RestingLooks> restingLooks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI)
};

} // namespace veltrane
