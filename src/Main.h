#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane
{

class FocusRing;
class KeyboardControl;
class PlatformHooks;

/** The application: one main window holding the installer panel. The unit's
    name, Main, is fixed on purpose: it is the name the program was specified with. */
class VeltraneApplication final : public juce::JUCEApplication
{
public:
    VeltraneApplication();
    ~VeltraneApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** The program's only top-level window, with the panel as its content. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;

        void closeButtonPressed() override;

        static constexpr int minimumWidth = 800;
        static constexpr int minimumHeight = 620;
        static constexpr int maximumWidth = 810;
        static constexpr int maximumHeight = 650;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    /** The window while the application runs, otherwise nullptr. */
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    void deleteWindow();

    // First: made before the command manager asks the desktop about monitors,
    // which needs the display; and last to go, so that a display lost while
    // shutting down is said too.
    std::unique_ptr<PlatformHooks> platform;
    std::unique_ptr<MainWindow> mainWindow;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<KeyboardControl> keyboardControl;
    std::unique_ptr<FocusRing> focusRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraneApplication)
};

} // namespace veltrane
