#include "GUI.h"

#include "ArtworkPreload.h"
#include "BrowserLink.h"
#include "InstallerCatalogue.h"
#include "LaunchFailureReporter.h"
#include "LinkContextMenu.h"
#include "RestingLooks.h"
#include "SingleLineLabel.h"

namespace veltrane
{

namespace
{
// The artwork PNG, turned into `resource_GUI_veltrane_png` by the build.
#include "VeltraneArtwork.inc"

constexpr std::array<int, 3> generateButtonX{2, 268, 534};
constexpr std::array<int, 3> releaseLinkX{88, 352, 624};
constexpr std::array<int, 10> releaseLinkY{196, 234, 275, 315, 356, 395, 437, 475, 515, 555};

int columnOf (int entryNumber)
{
    return (entryNumber - 1) / InstallerCatalogue::releasesPerPlatform;
}
int rowOf (int entryNumber)
{
    return (entryNumber - 1) % InstallerCatalogue::releasesPerPlatform;
}

const char* platformName (Platform platform)
{
    switch (platform)
    {
    case Platform::Windows:
        return "Windows";
    case Platform::Macintosh:
        return "Macintosh";
    case Platform::Linux:
        return "Linux";
    }
    return "";
}

// The accessible title of a row's widget: the pattern with the entry's
// platform and release filled in, e.g. "Windows 2021.2 installer".
juce::String rowTitle (const char* pattern, int entryNumber)
{
    const auto& entry = InstallerCatalogue::entry (entryNumber);
    return juce::translate (pattern)
        .replace ("PLATFORM", juce::translate (platformName (entry.platform)))
        .replace ("RELEASE", juce::translate (entry.releaseLabel));
}

// Tab follows the reading order: the header's links, then each column from
// its caption down, every Generate button just before its own link, and the
// author credit after the last column. The build label takes no focus.
constexpr int termsFocusOrder = 1;
constexpr int trademarksFocusOrder = 2;
constexpr int productFocusOrder = 3;
constexpr int captionFocusOrder (int column)
{
    return 4 + column * (1 + 2 * InstallerCatalogue::releasesPerPlatform);
}
int generateFocusOrder (int entryNumber)
{
    return captionFocusOrder (columnOf (entryNumber)) + 1 + 2 * rowOf (entryNumber);
}
constexpr int creditFocusOrder = captionFocusOrder (3);
} // namespace

const std::array<GUI::ButtonMember, 30> GUI::generateButtons{
    &GUI::btn1,  &GUI::btn2,  &GUI::btn3,  &GUI::btn4,  &GUI::btn5,  &GUI::btn6,  &GUI::btn7,  &GUI::btn8,
    &GUI::btn9,  &GUI::btn10, &GUI::btn11, &GUI::btn12, &GUI::btn13, &GUI::btn14, &GUI::btn15, &GUI::btn16,
    &GUI::btn17, &GUI::btn18, &GUI::btn19, &GUI::btn20, &GUI::btn21, &GUI::btn22, &GUI::btn23, &GUI::btn24,
    &GUI::btn25, &GUI::btn26, &GUI::btn27, &GUI::btn28, &GUI::btn29, &GUI::btn30,
};

const std::array<GUI::LinkMember, 30> GUI::releaseLinks{
    &GUI::link1,  &GUI::link2,  &GUI::link3,  &GUI::link4,  &GUI::link5,  &GUI::link6,
    &GUI::link7,  &GUI::link8,  &GUI::link9,  &GUI::link10, &GUI::link11, &GUI::link12,
    &GUI::link13, &GUI::link14, &GUI::link15, &GUI::link16, &GUI::link17, &GUI::link18,
    &GUI::link19, &GUI::link20, &GUI::link21, &GUI::link22, &GUI::link23, &GUI::link24,
    &GUI::link25, &GUI::link26, &GUI::link27, &GUI::link28, &GUI::link29, &GUI::link30,
};

GUI::GUI()
    : GUI (resource_GUI_veltrane_png, sizeof (resource_GUI_veltrane_png))
{
}

GUI::GUI (const void* artworkData, size_t artworkSize)
{
    // Creation follows declaration order, which is also the child order.
    for (int n = 1; n <= InstallerCatalogue::numEntries; ++n)
        addGenerateButton (n);

    addCaptionLink (&GUI::productLink, "Doved IPP", "Doved IPP product page", productPageAddress,
                    {72, 72, 656, 40}, productFocusOrder);
    addReleaseLink (1);
    addCaptionLink (&GUI::windowsLink, "Windows", "Windows home page", windowsPageAddress, {73, 144, 150, 24},
                    captionFocusOrder (0));
    addCaptionLink (&GUI::macintoshLink, "Macintosh", "Macintosh home page", macintoshPageAddress,
                    {344, 144, 160, 24}, captionFocusOrder (1));
    addCaptionLink (&GUI::linuxLink, "Linux", "Linux information page", linuxPageAddress, {584, 144, 150, 24},
                    captionFocusOrder (2));

    for (int n = 2; n <= InstallerCatalogue::numEntries; ++n)
        addReleaseLink (n);

    addBuildLabel();
    addTextLink (&GUI::termsLink, "Terms of Use", legalPageAddress, juce::Colours::white, {608, 8, 88, 16},
                 termsFocusOrder);
    addTextLink (&GUI::trademarksLink, "Trademarks", legalPageAddress, juce::Colours::white, {704, 8, 88, 16},
                 trademarksFocusOrder);
    addTextLink (&GUI::creditLink, "Developed by Brannoch", authorPageAddress, juce::Colours::lightgrey,
                 {594, 594, 200, 16}, creditFocusOrder);

    // A decode still running on the start-up worker is waited for at the first
    // paint, not here, so that the window is built and shown meanwhile.
    if (ArtworkPreload::isPending (artworkData))
    {
        pendingArtworkData = artworkData;
        pendingArtworkSize = artworkSize;
    }
    else
    {
        backgroundImage = ArtworkPreload::take (artworkData, artworkSize);
    }

    linkContextMenu = std::make_unique<LinkContextMenu> (*this);
    launchFailureReporter = std::make_unique<LaunchFailureReporter> (*this);

    restingLooks = std::make_unique<RestingLooks> (*this);

    for (auto member : generateButtons)
        restingLooks->attach (*(this->*member));

    for (auto member : releaseLinks)
        restingLooks->attach (*(this->*member));

    for (auto member : {&GUI::productLink, &GUI::windowsLink, &GUI::macintoshLink, &GUI::linuxLink,
                        &GUI::termsLink, &GUI::trademarksLink, &GUI::creditLink})
        restingLooks->attach (*(this->*member));

    setSize (artworkWidth, artworkHeight);
}

GUI::~GUI()
{
    // The widgets' pictures go first: they refer to this panel.
    restingLooks.reset();

    // They let go of the links before the links go.
    launchFailureReporter.reset();
    linkContextMenu.reset();

    // Delete the widgets in declaration order, before the artwork reference goes.
    for (auto member : generateButtons)
        (this->*member).reset();

    productLink.reset();
    link1.reset();
    windowsLink.reset();
    macintoshLink.reset();
    linuxLink.reset();

    for (size_t i = 1; i < releaseLinks.size(); ++i)
        (this->*releaseLinks[i]).reset();

    buildLabel.reset();
    termsLink.reset();
    trademarksLink.reset();
    creditLink.reset();
}

const void* GUI::embeddedArtworkData() noexcept
{
    return resource_GUI_veltrane_png;
}

size_t GUI::embeddedArtworkSize() noexcept
{
    return sizeof (resource_GUI_veltrane_png);
}

void GUI::addGenerateButton (int entryNumber)
{
    auto& button = this->*generateButtons[(size_t) (entryNumber - 1)];
    // "btn1"..."btn30", the member's own name: fixed on purpose.
    button = std::make_unique<juce::TextButton> ("btn" + juce::String (entryNumber));
    addAndMakeVisible (*button);
    button->setButtonText (juce::translate ("Generate"));
    button->addListener (this);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0090ff));
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00648f));
    button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    button->setTitle (rowTitle ("Generate PLATFORM RELEASE download link", entryNumber));
    button->setExplicitFocusOrder (generateFocusOrder (entryNumber));
    button->setBounds (generateButtonX[(size_t) columnOf (entryNumber)], 192 + 40 * rowOf (entryNumber), 76,
                       32);
}

void GUI::addReleaseLink (int entryNumber)
{
    const auto label = juce::translate (InstallerCatalogue::entry (entryNumber).releaseLabel);

    auto& link = this->*releaseLinks[(size_t) (entryNumber - 1)];
    link = std::make_unique<BrowserLink> (label, juce::URL());
    addAndMakeVisible (*link);
    link->setButtonText (label);
    link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff0f0f0f));
    link->setTitle (rowTitle ("PLATFORM RELEASE installer", entryNumber));
    link->setExplicitFocusOrder (generateFocusOrder (entryNumber) + 1);
    link->setBounds (releaseLinkX[(size_t) columnOf (entryNumber)],
                     releaseLinkY[(size_t) rowOf (entryNumber)], 168, 24);
}

void GUI::addCaptionLink (LinkMember member, const char* title, const char* description,
                          const juce::String& address, juce::Rectangle<int> bounds, int focusOrder)
{
    auto& link = this->*member;
    link = std::make_unique<BrowserLink> (juce::String(), juce::URL (address));
    addAndMakeVisible (*link);
    link->setTooltip (juce::translate (address));
    link->setButtonText ({});
    // Without text a screen reader would have nothing to announce.
    link->setTitle (juce::translate (title));
    link->setDescription (juce::translate (description));
    link->setExplicitFocusOrder (focusOrder);
    link->setBounds (bounds);
}

void GUI::addTextLink (LinkMember member, const juce::String& text, const juce::String& address,
                       juce::Colour colour, juce::Rectangle<int> bounds, int focusOrder)
{
    const auto translatedText = juce::translate (text);

    auto& link = this->*member;
    link = std::make_unique<BrowserLink> (translatedText, juce::URL (address));
    addAndMakeVisible (*link);
    link->setTooltip (juce::translate (address));
    link->setButtonText (translatedText);
    link->setColour (juce::HyperlinkButton::textColourId, colour);
    link->setTitle (translatedText);
    link->setExplicitFocusOrder (focusOrder);
    link->setBounds (bounds);
}

void GUI::addBuildLabel()
{
    // The text keeps its line break; the label draws it as one line.
    buildLabel = std::make_unique<SingleLineLabel> ("Copyright", juce::translate ("Build version 2.0\n"));
    addAndMakeVisible (*buildLabel);
    buildLabel->setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    buildLabel->setJustificationType (juce::Justification::centredLeft);
    buildLabel->setEditable (false, false, false);
    buildLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    buildLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    buildLabel->setTitle (buildLabel->getText().trimEnd());
    buildLabel->setBounds (8, 595, 96, 16);
}

void GUI::takeArtwork()
{
    if (pendingArtworkData == nullptr)
        return;

    backgroundImage = ArtworkPreload::take (pendingArtworkData, pendingArtworkSize);
    pendingArtworkData = nullptr;

    // Pictures taken over the fill alone would hide the artwork.
    if (restingLooks != nullptr)
        restingLooks->forgetAll();
}

void GUI::paint (juce::Graphics& g)
{
    takeArtwork();

    // An opaque artwork of its own size, copied pixel for pixel, hides all of
    // the fill beneath it: filling only the rest saves a fill of the panel.
    // Scaled, it is resampled, and its edge pixels blend with what is beneath.
    const juce::Rectangle<int> artworkArea (artworkWidth, artworkHeight);
    const bool artworkHidesFill = backgroundImage.getFormat() == juce::Image::RGB &&
                                  backgroundImage.getBounds() == artworkArea &&
                                  g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;

    g.setColour (juce::Colour (fillColour));

    if (artworkHidesFill)
    {
        juce::RectangleList<int> uncovered (getLocalBounds());
        uncovered.subtract (artworkArea);
        g.fillRectList (uncovered);
    }
    else
    {
        g.fillAll();
    }

    g.setColour (juce::Colours::black);
    g.drawImage (backgroundImage, 0, 0, artworkWidth, artworkHeight, 0, 0, backgroundImage.getWidth(),
                 backgroundImage.getHeight(), false);
}

void GUI::resized()
{
    // Every widget keeps the place the constructor gave it.
}

void GUI::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < generateButtons.size(); ++i)
    {
        if ((this->*generateButtons[i]).get() != button)
            continue;

        // The address goes in before the text; the text is never translated.
        auto& link = this->*releaseLinks[i];
        link->setURL (juce::URL (InstallerCatalogue::installerAddress ((int) i + 1)));
        link->setButtonText ("DOWNLOAD");
        return;
    }
}

} // namespace veltrane
