// The yardstick for start-up, close and memory: the framework's own empty
// window, set up as the real app sets up its window, minus the panel.

#include "platform/linux/x11/LinuxDisplayCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace veltrane::bench
{

class BaselineApplication final : public juce::JUCEApplication
{
public:
    BaselineApplication() = default;

    const juce::String getApplicationName() override { return "Veltrane baseline"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    void shutdown() override { mainWindow.reset(); }

    void anotherInstanceStarted (const juce::String&) override {}

    // The same quit path as the real app: stop the event loop at once.
    void systemRequestedQuit() override { quit(); }

    /** An empty document window with the real one's title bar, size and limits. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name)
            : DocumentWindow (name,
                              juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                                  juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons, true)
        {
            setUsingNativeTitleBar (true);
            setResizable (true, true);
            setResizeLimits (800, 620, 810, 650);
            setBounds (getX(), getY(), 800, 620);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
        }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaselineApplication)
};

} // namespace veltrane::bench

JUCE_CREATE_APPLICATION_DEFINE (veltrane::bench::BaselineApplication)

int main (int argc, char* argv[])
{
    // The same display check as the real entry point, so both pay for it.
    const auto problem = veltrane::describeMissingDisplay();

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "veltrane_baseline: %s\n", problem.toRawUTF8());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
