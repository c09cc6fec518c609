#pragma once

#include "GUI.h"
#include "Golden.h"
#include "InstallerCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace juce
{
// The framework's own one-message pump (its Windows file chooser reaches it the
// same way); the public loop cannot be restarted once it has been stopped.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace veltrane::test
{

constexpr int numChildren = 68;
constexpr int productLinkIndex = 30;
constexpr int windowsLinkIndex = 32;
constexpr int macintoshLinkIndex = 33;
constexpr int linuxLinkIndex = 34;
constexpr int buildLabelIndex = 64;
constexpr int termsLinkIndex = 65;
constexpr int trademarksLinkIndex = 66;
constexpr int creditLinkIndex = 67;

/** Child-list positions of Generate button n and release link n (n = 1 ... 30). */
constexpr int generateButtonIndex (int n)
{
    return n - 1;
}
constexpr int releaseLinkIndex (int n)
{
    return n == 1 ? 31 : 33 + n;
}

/** Marks the process as a standalone program for its lifetime, as the program's own start does.
    The framework then installs its X error handlers with its first window, which keeps the
    errors of a server without a window manager (missing WM_PROTOCOLS) from ending the process. */
class ScopedStandaloneProcess final
{
public:
    ScopedStandaloneProcess() { juce::JUCEApplicationBase::createInstance = &neverCalled; }
    ~ScopedStandaloneProcess() { juce::JUCEApplicationBase::createInstance = previous; }

private:
    // Only the framework's own start calls the factory, and the tests do not run it.
    static juce::JUCEApplicationBase* neverCalled() { return nullptr; }

    juce::JUCEApplicationBase::CreateInstanceFunction previous = juce::JUCEApplicationBase::createInstance;

    JUCE_DECLARE_NON_COPYABLE (ScopedStandaloneProcess)
};

/** What the test translation table turns a text into. */
inline juce::String translated (const juce::String& text)
{
    return "[tr] " + text;
}

/** Installs a translation table for its lifetime that maps every key to translated (key). */
class ScopedTranslation final
{
public:
    explicit ScopedTranslation (const juce::StringArray& keys)
    {
        juce::String text ("language: Test\n\n");

        for (const auto& key : keys)
            text << '"' << escaped (key) << "\" = \"" << escaped (translated (key)) << "\"\n";

        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false)); // handed over
    }

    ~ScopedTranslation() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

private:
    static juce::String escaped (const juce::String& s) { return s.replace ("\n", "\\n"); }

    JUCE_DECLARE_NON_COPYABLE (ScopedTranslation)
};

/** Every text the panel could translate or wrongly translate: its texts, names and addresses. */
inline juce::StringArray allPanelStrings()
{
    juce::StringArray keys{"Generate",
                           "DOWNLOAD",
                           "Terms of Use",
                           "Trademarks",
                           "Developed by Brannoch",
                           "Build version 2.0\n",
                           "Copyright",
                           productPageAddress,
                           windowsPageAddress,
                           macintoshPageAddress,
                           linuxPageAddress,
                           legalPageAddress,
                           authorPageAddress};

    for (int n = 1; n <= 30; ++n)
    {
        keys.add ("btn" + juce::String (n));
        keys.add (InstallerCatalogue::installerAddress (n));
    }

    for (int n = 1; n <= 10; ++n)
        keys.add (releaseLabelOf (n));

    return keys;
}

/** Runs every message posted so far, and whatever those post in turn before the marker. */
inline void runPendingMessages()
{
    bool reached = false;

    if (!juce::MessageManager::callAsync ([&reached] { reached = true; }))
    {
        ADD_FAILURE() << "no message queue";
        return;
    }

    while (!reached)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Counts the repaints that reach a component, installed as its cached image. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    int count = 0;
};

/** Presses and releases the left button over the centre of a widget of a panel on the desktop,
    through the window's peer as the window system would. */
inline void clickWithMouse (juce::Component& target, int numClicks = 1)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr) << "the widget is not on the desktop";

    const auto position =
        peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto start = juce::Time::currentTimeMillis();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;

    for (int i = 0; i < numClicks; ++i)
    {
        peer->handleMouseEvent (mouse, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, start + 40 * (2 * i));
        peer->handleMouseEvent (mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, start + 40 * (2 * i + 1));
    }
}

/** One release link's text and address. */
struct LinkState
{
    juce::String text, address;

    bool operator== (const LinkState& other) const { return text == other.text && address == other.address; }
};

inline void PrintTo (const LinkState& s, std::ostream* os)
{
    *os << "{\"" << s.text << "\", \"" << s.address << "\"}";
}

/** A fresh panel with its widgets picked out of the child list by position and kind. */
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override { buildPanel(); }

    void buildPanel()
    {
        panel = std::make_unique<GUI>();
        ASSERT_EQ (panel->getNumChildComponents(), numChildren);

        for (int n = 1; n <= 30; ++n)
        {
            buttons[(size_t) n - 1] =
                dynamic_cast<juce::TextButton*> (panel->getChildComponent (generateButtonIndex (n)));
            links[(size_t) n - 1] =
                dynamic_cast<juce::HyperlinkButton*> (panel->getChildComponent (releaseLinkIndex (n)));
            ASSERT_NE (buttons[(size_t) n - 1], nullptr) << "btn" << n;
            ASSERT_NE (links[(size_t) n - 1], nullptr) << "link" << n;
        }

        for (auto [link, index] : {std::pair{&productLink, productLinkIndex},
                                   {&windowsLink, windowsLinkIndex},
                                   {&macintoshLink, macintoshLinkIndex},
                                   {&linuxLink, linuxLinkIndex},
                                   {&termsLink, termsLinkIndex},
                                   {&trademarksLink, trademarksLinkIndex},
                                   {&creditLink, creditLinkIndex}})
        {
            *link = dynamic_cast<juce::HyperlinkButton*> (panel->getChildComponent (index));
            ASSERT_NE (*link, nullptr) << "child " << index;
        }

        buildLabel = dynamic_cast<juce::Label*> (panel->getChildComponent (buildLabelIndex));
        ASSERT_NE (buildLabel, nullptr);
    }

    juce::TextButton& button (int n) const { return *buttons[(size_t) n - 1]; }
    juce::HyperlinkButton& link (int n) const { return *links[(size_t) n - 1]; }

    std::vector<juce::HyperlinkButton*> informationalLinks() const
    {
        return {productLink, windowsLink, macintoshLink, linuxLink, termsLink, trademarksLink, creditLink};
    }

    std::vector<LinkState> linkStates() const
    {
        std::vector<LinkState> states;

        for (auto* l : links)
            states.push_back ({l->getButtonText(), l->getURL().toString (true)});

        return states;
    }

    /** The states of the release links when exactly the given entries are armed. */
    static std::vector<LinkState> expectedStates (std::initializer_list<int> armed,
                                                  juce::String (*labelText) (const juce::String&) = nullptr)
    {
        std::vector<LinkState> states;

        for (int n = 1; n <= 30; ++n)
        {
            const auto label = labelText != nullptr ? labelText (releaseLabelOf (n)) : releaseLabelOf (n);
            const bool isArmed = std::find (armed.begin(), armed.end(), n) != armed.end();
            states.push_back (isArmed ? LinkState{"DOWNLOAD", InstallerCatalogue::installerAddress (n)}
                                      : LinkState{label, {}});
        }

        return states;
    }

    ScopedStandaloneProcess standalone;
    std::unique_ptr<GUI> panel;
    std::array<juce::TextButton*, 30> buttons{};
    std::array<juce::HyperlinkButton*, 30> links{};
    juce::HyperlinkButton* productLink = nullptr;
    juce::HyperlinkButton* windowsLink = nullptr;
    juce::HyperlinkButton* macintoshLink = nullptr;
    juce::HyperlinkButton* linuxLink = nullptr;
    juce::HyperlinkButton* termsLink = nullptr;
    juce::HyperlinkButton* trademarksLink = nullptr;
    juce::HyperlinkButton* creditLink = nullptr;
    juce::Label* buildLabel = nullptr;
};

/** The same panel, built while the test translation table is in force. */
class TranslatedPanelTest : public PanelTest
{
protected:
    void SetUp() override
    {
        translation = std::make_unique<ScopedTranslation> (allPanelStrings());
        PanelTest::SetUp();
    }

    void TearDown() override
    {
        panel.reset();
        translation.reset();
    }

    std::unique_ptr<ScopedTranslation> translation;
};

} // namespace veltrane::test
