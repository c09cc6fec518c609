#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veltrane
{

/** Judges whether a link's launch started a browser. */
class LaunchWatch
{
public:
    virtual ~LaunchWatch() = default;

    /** Call on the message thread right after the framework launched an address:
        onFailure runs on the message thread, once, if that launch fails. */
    virtual void watchNewestLaunch (std::function<void()> onFailure) = 0;
};

/** The one seam between the portable program and the desktop it runs on. The
    application calls the hooks at the moments of start-up and shut-down they
    are named after; the Linux build closes the framework's gaps there, any
    other build shows the window and does nothing else. Which implementation a
    build gets is chosen by the build files, not by the code. */
class PlatformHooks
{
public:
    /** The size limits of the main window's content, in logical pixels. */
    struct WindowLimits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };

    /** This build's platform; onQuitRequest runs on the message thread when the
        desktop asks the program to end. Made before anything asks the framework
        about monitors: on Linux it has the framework open its display, and ends
        the program with the one line when there is none. */
    static std::unique_ptr<PlatformHooks> create (std::function<void()> onQuitRequest);

    virtual ~PlatformHooks() = default;

    /** Before the first window exists. */
    virtual void beforeFirstWindow() {}

    /** The window is built and not on the desktop yet. */
    virtual void windowBuilt (juce::ResizableWindow&, const WindowLimits&) {}

    /** The window is on the desktop: makes it visible. */
    virtual void show (juce::ResizableWindow& window, const juce::String&) { window.setVisible (true); }

    /** The window is shown, with its keyboard handling and focus ring in place:
        draws its first frame now where the desktop needs it drawn at once. */
    virtual void drawFirstFrame (juce::ResizableWindow&) {}

    /** The window is shown and drawn. */
    virtual void ready() {}

    /** The window is about to go: what watches it goes first. */
    virtual void windowClosing() {}

    /** The window is about to go and already off the desktop: what changed its
        settings lets go of them, where doing so on the desktop would bring the
        window to the front again. */
    virtual void windowOffDesktop() {}

    /** The application is shutting down, after its window went. */
    virtual void shuttingDown() {}

    /** A watch for the launches of the panel's links; nullptr where a build
        cannot tell a failed launch. */
    virtual std::unique_ptr<LaunchWatch> createLaunchWatch() { return nullptr; }

    /** First thing in main, before anything allocates or starts a thread:
        process-wide settings (on Linux, the heap's; see LinuxHeapSettings). */
    static void beforeAnything();

    /** The program's first instruction, before any library's initialisers: a
        quit request from here on is held until the event loop runs. */
    static void atFirstInstruction();

    /** The start of main, before the display is checked for: its loss is said from here on. */
    static void atStartOfMain();

    /** Empty when the program can open its display, otherwise a one-line reason. */
    static juce::String describeMissingDisplay();

    /** Whether the keyboard's Menu key is down now, where the framework passes it
        on only as a change of key state; false where it arrives as a key press. */
    static bool isMenuKeyDown();

    /** Asks the window manager to keep a small window above its owner, as
        dialogs are kept; call before `dialog` is made visible. */
    static void keepAbove (juce::Component& dialog, juce::Component& owner);
};

} // namespace veltrane
