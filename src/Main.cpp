#include "Main.h"

#include "ArtworkPreload.h"
#include "CentredPanel.h"
#include "EmbeddedTypeface.h"
#include "FocusRing.h"
#include "GUI.h"
#include "KeyboardControl.h"
#include "LaunchFailureReporter.h"
#include "platform/PlatformHooks.h"

namespace veltrane
{

namespace
{
/** The panel, inside the holder that centres it in the window. */
GUI* panelIn (juce::ResizableWindow& window)
{
    if (auto* holder = dynamic_cast<CentredPanel*> (window.getContentComponent()))
        return dynamic_cast<GUI*> (&holder->getPanel());

    return nullptr;
}
} // namespace

VeltraneApplication::VeltraneApplication()
    : platform (PlatformHooks::create ([this] { systemRequestedQuit(); }))
{
    // The artwork decodes on a worker while the window is built; the panel
    // takes it before its first paint.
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
    // "1.0.0", fixed on purpose: the application object's own version, which
    // differs from the project's (--version, the package).
    return "1.0.0";
}

bool VeltraneApplication::moreThanOneInstanceAllowed()
{
    return true;
}

// The start-up order, in one place. On Linux the platform hooks open the display
// and watch for its loss (made, before the command manager asks the desktop
// about monitors), take over the quit signals held since the start (before the
// first window), install the size hints (window built: a constrainer set later
// would replace the native window, which the Linux peer maps), watch X's event
// queue, name and show the window (show), draw its first frame at once
// (drawFirstFrame), and start the screen reader bridge (ready).
void VeltraneApplication::initialise (const juce::String&)
{
    platform->beforeFirstWindow();

    // Before any widget exists, so that none measures its text in another face.
    EmbeddedTypeface::installAsDefault();

    auto newWindow = std::make_unique<MainWindow> (getApplicationName());
    deleteWindow();
    mainWindow = std::move (newWindow);

    // Linux has no application menu to carry Quit, so the window takes its key.
    commandManager.registerAllCommandsForTarget (this);
    mainWindow->addKeyListener (commandManager.getKeyMappings());

    // Before the window goes on the desktop.
    platform->windowBuilt (*mainWindow, {MainWindow::minimumWidth, MainWindow::minimumHeight,
                                         MainWindow::maximumWidth, MainWindow::maximumHeight});

    // The reaper exists now, so the panel's launches can be judged.
    if (auto* panel = panelIn (*mainWindow))
        panel->getLaunchFailureReporter().watchLaunchesWith (platform->createLaunchWatch());

    mainWindow->addToDesktop();

    // Showing the window hands the focus on to its first control, so the keys'
    // handling comes first; the ring comes before the first frame, which so shows both.
    keyboardControl = std::make_unique<KeyboardControl> (*mainWindow);
    platform->show (*mainWindow, getApplicationName());
    focusRing = std::make_unique<FocusRing> (*mainWindow);

    if (auto* panel = panelIn (*mainWindow))
        panel->takeArtwork();

    platform->drawFirstFrame (*mainWindow);

    platform->ready();
}

void VeltraneApplication::shutdown()
{
    deleteWindow();
    platform->shuttingDown();
}

void VeltraneApplication::deleteWindow()
{
    // What watches the window goes before the window does.
    platform->windowClosing();

    if (mainWindow != nullptr)
    {
        mainWindow->removeKeyListener (commandManager.getKeyMappings());

        // The panel and the ring go first, hidden: taking out a widget that shows
        // asks the X server for the window's state, once per widget. The focus
        // goes before them, or hiding the widget that has it would hand it to
        // the window, which asks too.
        juce::Component::unfocusAllComponents();

        if (focusRing != nullptr)
            focusRing->setVisible (false);

        if (auto* content = mainWindow->getContentComponent())
            content->setVisible (false);

        focusRing.reset();
        keyboardControl.reset();
        mainWindow->clearContentComponent();

        {
            // The artwork's pixels are freed on a worker meanwhile: taking the
            // window down is mostly waiting for the window system.
            const ArtworkPreload::ReleaseOnWorker release;
            mainWindow->removeFromDesktop();
        }

        // The resize corner goes now, so that none is made again (with its cursor
        // read from the theme) when the platform takes its constrainer back.
        mainWindow->setResizable (false, false);
    }

    platform->windowOffDesktop();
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
                      // No maximise: the window may grow by a few pixels only, and a window
                      // manager that offers it (or full screen, which the framework ties to it)
                      // would make the window far larger than its panel.
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton, false)
{
    // Set up off the desktop: each of these settings would replace a native
    // window, and on Linux map it too.
    setUsingNativeTitleBar (true);
    // Held centred whatever size a window manager imposes; the window owns it.
    setContentOwned (new CentredPanel (std::make_unique<GUI>(), {minimumWidth, minimumHeight},
                                       {maximumWidth, maximumHeight}, juce::Colour (GUI::fillColour)),
                     true);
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
