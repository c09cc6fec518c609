// A window manager's configure events that move nothing, against a context
// menu that the framework closes on any configure event of its window.

// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

#include "platform/linux/x11/LinuxX11.h"

#include "ApplicationFixture.h"
#include "LinkContextMenu.h"
#include "platform/linux/x11/LinuxRepeatedConfigure.h"

using veltrane::LinuxRepeatedConfigure;
using veltrane::VeltraneApplication;

TEST (RepeatedConfigure, OnlyASyntheticRepeatWithNoRealEventBetweenIsDropped)
{
    using G = LinuxRepeatedConfigure::Geometry;
    const G placed{7, 240, 209, 800, 620, 0}, moved{7, 250, 209, 800, 620, 0},
        other{9, 240, 209, 800, 620, 0};
    const struct
    {
        const char* what;
        std::vector<std::pair<G, bool>> events; // geometry, synthetic
        std::vector<bool> dropped;
    } cases[] = {
        {"the first word on a window passes", {{placed, true}}, {false}},
        {"a repeat is dropped, every time",
         {{placed, true}, {placed, true}, {placed, true}},
         {false, true, true}},
        {"a move passes, its repeat not",
         {{placed, true}, {moved, true}, {moved, true}},
         {false, false, true}},
        {"a real event passes and makes the next news",
         {{placed, true}, {placed, false}, {placed, true}},
         {false, false, false}},
        {"real events repeated all pass", {{placed, false}, {placed, false}}, {false, false}},
        {"windows are told apart",
         {{placed, true}, {other, true}, {placed, true}, {other, true}},
         {false, false, true, true}},
        {"a changed border passes", {{placed, true}, {G{7, 240, 209, 800, 620, 1}, true}}, {false, false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LinuxRepeatedConfigure::Memory memory;
        std::vector<bool> dropped;

        for (const auto& [geometry, synthetic] : c.events)
            dropped.push_back (memory.isRepeat (geometry, synthetic));

        EXPECT_EQ (dropped, c.dropped);
    }

    // More windows than it remembers: the oldest is forgotten, so its repeat passes.
    LinuxRepeatedConfigure::Memory memory;
    for (unsigned long window = 1; window <= 9; ++window)
        EXPECT_FALSE (memory.isRepeat ({window, 0, 0, 10, 10, 0}, true));
    EXPECT_FALSE (memory.isRepeat ({1, 0, 0, 10, 10, 0}, true));
    EXPECT_TRUE (memory.isRepeat ({9, 0, 0, 10, 10, 0}, true));
}

namespace
{
/** Sends the window the synthetic ConfigureNotify a window manager sends: its
    place on the screen, moved by dx. */
void sendWindowManagersConfigure (juce::Component& window, int dx = 0)
{
    // From a connection of its own, as a window manager's would come: sent
    // through the framework's, the event would wait in its client library's queue.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto handle = veltrane::x11::nativeWindowOf (window);

    XWindowAttributes attributes{};
    XGetWindowAttributes (display, handle, &attributes);
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, handle, attributes.root, 0, 0, &rootX, &rootY, &child);

    XEvent event{};
    auto& configure = event.xconfigure;
    configure.type = ConfigureNotify;
    configure.display = display;
    configure.event = handle;
    configure.window = handle;
    configure.x = rootX + dx;
    configure.y = rootY;
    configure.width = attributes.width;
    configure.height = attributes.height;
    XSendEvent (display, handle, False, StructureNotifyMask, &event);
    XCloseDisplay (display);
}

// A shown menu is the one modal component here.
int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

bool menuStaysOpen()
{
    // Long enough for the event to be read and the framework's dismissal, posted, to run.
    veltrane::test::dispatchUntil ([] { return openMenus() == 0; }, 400);
    return openMenus() > 0;
}

/** Told where it is, the window opens a link's menu and is told the same again,
    then told of a move: whether the menu outlived the repeat, and whether the
    move closed it (the framework's reading of a title bar dragged). */
std::pair<bool, bool> menuAfterRepeatAndMove (juce::Component& window, juce::HyperlinkButton& link)
{
    EXPECT_TRUE (veltrane::test::dispatchUntil ([&] { return window.isShowing(); }, 20000));
    sendWindowManagersConfigure (window);
    veltrane::test::dispatchUntil ([] { return false; }, 200);

    veltrane::LinkContextMenu::show (link, false);
    EXPECT_TRUE (veltrane::test::dispatchUntil ([] { return openMenus() > 0; }, 5000));

    sendWindowManagersConfigure (window);
    const auto outlivedRepeat = menuStaysOpen();
    sendWindowManagersConfigure (window, 10);
    const auto closedByMove = !menuStaysOpen();
    juce::PopupMenu::dismissAllActiveMenus();
    veltrane::test::dispatchUntil ([] { return openMenus() == 0; }, 2000);
    return {outlivedRepeat, closedByMove};
}

juce::HyperlinkButton& firstReleaseLink (juce::Component& panel)
{
    return dynamic_cast<juce::HyperlinkButton&> (
        *panel.getChildComponent (veltrane::test::releaseLinkIndex (1)));
}

class RepeatedConfigureTest : public veltrane::test::ApplicationTest
{
};
} // namespace

TEST (RepeatedConfigure, WithoutTheFilterARepeatClosesTheMenuWithItARepeatDoesNot)
{
    veltrane::test::ScopedStandaloneProcess standalone;
    auto window = std::make_unique<VeltraneApplication::MainWindow> ("Veltrane");
    window->addToDesktop();
    window->setVisible (true);
    auto& panel = dynamic_cast<veltrane::CentredPanel&> (*window->getContentComponent()).getPanel();

    // Control: the framework alone closes the menu on an event that moved nothing.
    EXPECT_EQ (menuAfterRepeatAndMove (*window, firstReleaseLink (panel)), std::make_pair (false, true))
        << "the framework kept the menu: this test cannot tell whether the filter works";

    {
        LinuxRepeatedConfigure filter;
        EXPECT_EQ (menuAfterRepeatAndMove (*window, firstReleaseLink (panel)), std::make_pair (true, true));
    }

    window->removeFromDesktop();
}

TEST_F (RepeatedConfigureTest, TheApplicationsMenuOutlivesARepeatAndClosesOnAMove)
{
    EXPECT_EQ (menuAfterRepeatAndMove (*window, firstReleaseLink (*panel)), std::make_pair (true, true));
}
