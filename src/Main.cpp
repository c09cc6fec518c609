#include "Main.h"

#include "ArtworkPreload.h"
#include "EmbeddedTypeface.h"
#include "FocusRing.h"
#include "GUI.h"
#include "KeyboardControl.h"

#if JUCE_LINUX
#include "platform/linux/atspi/LinuxAtspiBridge.h"
#include "platform/linux/x11/LinuxDisplayLoss.h"
#include "platform/linux/x11/LinuxEventQueueWatch.h"
#include "platform/linux/x11/LinuxFirstFrame.h"
#include "platform/linux/process/LinuxSignals.h"
#include "platform/linux/x11/LinuxSizeHints.h"
#include "platform/linux/x11/LinuxWindowIdentity.h"
#endif

namespace veltrane
{

VeltraneApplication::VeltraneApplication()
{
    // The artwork decodes on a worker while the framework opens the display
    // and the window is built; the panel takes it before its first paint.
    ArtworkPreload::start (GUI::embeddedArtworkData(), GUI::embeddedArtworkSize());
}

VeltraneApplication::~VeltraneApplication()
{
    deleteWindow();
}

const juce::String VeltraneApplication::getApplicationName()
{
    return "Veltrane";
}

const juce::String VeltraneApplication::getApplicationVersion()
{
    return "1.0.0";
}

bool VeltraneApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void VeltraneApplication::initialise (const juce::String&)
{
#if JUCE_LINUX
    // Before the window, so that a display lost from its first moment is said too.
    if (linuxDisplayLoss == nullptr)
        linuxDisplayLoss = std::make_unique<LinuxDisplayLoss>();
#endif

    // Before any widget exists, so that none measures its text in another face.
    EmbeddedTypeface::installAsDefault();

    auto newWindow = std::make_unique<MainWindow> (getApplicationName());
    deleteWindow();
    mainWindow = std::move (newWindow);

    // Linux has no application menu to carry Quit, so the window takes its key.
    commandManager.registerAllCommandsForTarget (this);
    mainWindow->addKeyListener (commandManager.getKeyMappings());

#if JUCE_LINUX
    if (linuxSignals == nullptr)
        linuxSignals = std::make_unique<LinuxSignals> ([this] { systemRequestedQuit(); });

    // Before the window goes on the desktop: setting a constrainer replaces a
    // window's native window (TopLevelWindow::recreateDesktopWindow), and the
    // Linux peer maps each one it brings to the front, shown or not, so a window
    // manager may frame and place a window that is then destroyed.
    linuxSizeHints =
        std::make_unique<LinuxSizeHints> (*mainWindow, MainWindow::minimumWidth, MainWindow::minimumHeight,
                                          MainWindow::maximumWidth, MainWindow::maximumHeight);
#endif

    mainWindow->addToDesktop();

#if JUCE_LINUX
    linuxEventQueueWatch = std::make_unique<LinuxEventQueueWatch> (*mainWindow);
    LinuxWindowIdentity::apply (*mainWindow, getApplicationName());
    LinuxFirstFrame::show (*mainWindow);
    // Its first paint sent the framework's hints, which leave the limits out.
    linuxSizeHints->reapply();
#else
    mainWindow->setVisible (true);
#endif
    keyboardControl = std::make_unique<KeyboardControl> (*mainWindow);
    focusRing = std::make_unique<FocusRing> (*mainWindow);

#if JUCE_LINUX
    linuxAtspiBridge = LinuxAtspiBridge::startIfWanted();
#endif
}

void VeltraneApplication::shutdown()
{
    deleteWindow();

#if JUCE_LINUX
    linuxSignals.reset();
#endif
}

void VeltraneApplication::deleteWindow()
{
    // What watches the window goes before the window does.
#if JUCE_LINUX
    linuxAtspiBridge.reset();
    linuxEventQueueWatch.reset();
    linuxSizeHints.reset();
#endif

    focusRing.reset();
    keyboardControl.reset();

    if (mainWindow != nullptr)
    {
        mainWindow->removeKeyListener (commandManager.getKeyMappings());

        // Off the desktop first: deleting the widgets of a shown window asks the X
        // server about the window's state once per widget.
        mainWindow->removeFromDesktop();
    }

    mainWindow.reset();
}

void VeltraneApplication::anotherInstanceStarted (const juce::String&) {}

void VeltraneApplication::systemRequestedQuit()
{
    quit();
}

VeltraneApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                          juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons, false)
{
    // Set up off the desktop: each of these settings would replace a native
    // window, and on Linux map it too.
    setUsingNativeTitleBar (true);
    setContentOwned (new GUI(), true); // the window takes ownership
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setBounds (getX(), getY(), minimumWidth, minimumHeight);
    centreWithSize (getWidth(), getHeight()); // put on the desktop and shown by the application
}

VeltraneApplication::MainWindow::~MainWindow() = default;

void VeltraneApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

} // namespace veltrane
