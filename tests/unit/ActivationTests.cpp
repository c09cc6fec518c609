/*
 * Checks that pressing a Generate button arms the installer link with the same number, giving it
 * the text "DOWNLOAD" and its address, and that nothing else does. Most tests take a snapshot of
 * all 30 links with linkStates, act on the panel, and compare a second snapshot with the first or
 * with states built from the row numbers. Where a click is only queued, the pending messages must
 * run before the links are read. A second fixture repeats the check with a translation table in
 * force.
 */
#include "PanelFixture.h"

using veltrane::InstallerCatalogue;
using veltrane::test::LinkState;

namespace
{
class ActivationTest : public veltrane::test::PanelTest
{
};

class TranslatedActivationTest : public veltrane::test::TranslatedPanelTest
{
};
} // namespace

TEST_F (ActivationTest, EachGenerateButtonArmsItsOwnLinkThroughEveryRoute)
{
    // The routes a press reaches the panel by: the listener call itself, the
    // button's own click, and a mouse click through the window's peer.
    const std::pair<const char*, void (*) (veltrane::GUI&, juce::TextButton&)> routes[] = {
        {"buttonClicked", [] (veltrane::GUI& p, juce::TextButton& b) { p.buttonClicked (&b); }},
        {"triggerClick",
         [] (veltrane::GUI&, juce::TextButton& b)
         {
             // This only queues the click, so the messages have to run before the links are
             // compared.
             b.triggerClick();
             veltrane::test::runPendingMessages();
         }},
        {"mouse", [] (veltrane::GUI&, juce::TextButton& b) { veltrane::test::clickWithMouse (b); }},
    };

    for (const auto& [route, press] : routes)
    {
        SCOPED_TRACE (route);
        // Each route needs a fresh panel, as the links armed by the route before would otherwise
        // already show "DOWNLOAD".
        buildPanel();
        // The mouse route sends its click through a native window, which the panel has only once
        // it is on the desktop.
        panel->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        panel->setVisible (true);

        // Links armed before stay armed; the others stay as they were.
        for (int n = 1; n <= 30; ++n)
        {
            SCOPED_TRACE ("btn" + std::to_string (n));
            press (*panel, button (n));

            std::vector<LinkState> expected;
            // After button 3, links 1 to 3 are armed, and 4 to 30 still show their release with an
            // empty address. Comparing all 30 catches a press that arms the wrong link as well as
            // one that arms none.
            for (int i = 1; i <= 30; ++i)
                expected.push_back (i <= n ? LinkState{"DOWNLOAD", InstallerCatalogue::installerAddress (i)}
                                           : LinkState{veltrane::test::releaseLabelOf (i), {}});
            ASSERT_EQ (linkStates(), expected);

            EXPECT_EQ (button (n).getButtonText(), "Generate");
            EXPECT_FALSE (button (n).getToggleState());
            EXPECT_TRUE (button (n).isEnabled());
            EXPECT_TRUE (button (n).isVisible());
        }
    }
}

TEST_F (ActivationTest, ArmedLinksCarryTheInstallerPathsVerbatim)
{
    for (int n = 1; n <= 30; ++n)
    {
        SCOPED_TRACE (n);
        panel->buttonClicked (&button (n));
        // The expected address is joined here from the host and the test's own path, not asked of
        // InstallerCatalogue as in the test above.
        EXPECT_EQ (link (n).getURL().toString (true),
                   veltrane::downloadHost + veltrane::test::installerPathOf (n));
    }
}

TEST_F (ActivationTest, ASecondClickChangesNothingAndDoesNotRepaint)
{
    std::array<veltrane::test::RepaintCounter*, 30> counters{};

    for (int n = 1; n <= 30; ++n)
    {
        auto counter = std::make_unique<veltrane::test::RepaintCounter>();
        // The plain pointer is kept for reading the count. It stays good only as long as the link
        // that owns the counter.
        counters[(size_t) n - 1] = counter.get();
        link (n).setCachedComponentImage (counter.release()); // the link takes ownership
    }

    for (int n = 1; n <= 30; ++n)
    {
        SCOPED_TRACE ("btn" + std::to_string (n));
        auto& repaints = counters[(size_t) n - 1]->count;

        // Clears whatever was counted before, so that only the next click is measured.
        repaints = 0;
        panel->buttonClicked (&button (n));
        const auto armed = linkStates();
        EXPECT_GT (repaints, 0) << "control: arming repaints the link";

        repaints = 0;
        panel->buttonClicked (&button (n));
        EXPECT_EQ (linkStates(), armed);
        EXPECT_EQ (repaints, 0);
    }
}

TEST_F (ActivationTest, ArmingOrderDoesNotMatter)
{
    for (int n : {30, 1, 15})
        panel->buttonClicked (&button (n));

    // A copy of the states, which outlasts the panel that is replaced next.
    const auto firstOrder = linkStates();

    buildPanel();

    for (int n : {1, 15, 30})
        panel->buttonClicked (&button (n));

    EXPECT_EQ (linkStates(), firstOrder);
    // Two orders could agree on the same wrong result, so one of them is also held against the
    // expected states.
    EXPECT_EQ (firstOrder, expectedStates ({1, 15, 30}));
}

TEST_F (ActivationTest, OtherButtonsChangeNoLink)
{
    // One link is armed beforehand, so the comparison would show a link losing its state as well
    // as one gaining it.
    panel->buttonClicked (&button (7));
    const auto before = linkStates();

    // Name and text are not what identifies a Generate button.
    juce::TextButton foreign ("btn1");
    foreign.setButtonText ("Generate");

    std::vector<juce::Button*> others{&foreign, nullptr};

    for (auto* l : informationalLinks())
        others.push_back (l);

    // The installer links are buttons too, and passing one to the listener must not arm it.
    for (int n = 1; n <= 30; ++n)
        others.push_back (&link (n));

    for (auto* other : others)
    {
        SCOPED_TRACE (other == nullptr ? juce::String ("nullptr") : other->getName());
        panel->buttonClicked (other);
        EXPECT_EQ (linkStates(), before);
    }
}

TEST_F (ActivationTest, ClickingTheLinksArmsNothing)
{
    const auto before = linkStates();

    // With no address a link opens nothing, so the clicks start no browser.
    for (auto* l : informationalLinks())
        l->setURL ({});

    for (auto* l : informationalLinks())
        l->triggerClick();

    // These links need no clearing first, because none has been armed and so none has an address.
    for (int n = 1; n <= 30; ++n)
        link (n).triggerClick();

    // All the clicks above are still queued, and comparing before they run would pass without
    // testing anything.
    veltrane::test::runPendingMessages();
    EXPECT_EQ (linkStates(), before);
}

TEST_F (TranslatedActivationTest, ArmedLinksShowDownloadUntranslated)
{
    // The table does have an entry for "DOWNLOAD", so seeing the plain word below means that the
    // panel does not look it up.
    ASSERT_EQ (juce::translate ("DOWNLOAD"), veltrane::test::translated ("DOWNLOAD"))
        << "the test table is not in force";

    // Before any press, all 30 labels show their translated form. Afterwards only links 2, 13 and
    // 29 change.
    EXPECT_EQ (linkStates(), expectedStates ({}, veltrane::test::translated));

    for (int n : {2, 13, 29})
        panel->buttonClicked (&button (n));

    EXPECT_EQ (linkStates(), expectedStates ({2, 13, 29}, veltrane::test::translated));
}
