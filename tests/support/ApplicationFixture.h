#pragma once

#include "CentredPanel.h"
#include "GUI.h"
#include "Main.h"
#include "PanelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane::test
{

/** The application as the framework's start would have it, initialised. */
class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override { start ({}); }

    void TearDown() override
    {
        if (app != nullptr)
            app->shutdown();

        app.reset();
    }

    void start (const juce::String& commandLine)
    {
        app = std::make_unique<VeltraneApplication>();
        app->initialise (commandLine);
        findWindowAndPanel();
    }

    /** Looks up the application's window and its panel again. */
    void findWindowAndPanel()
    {
        window = app->getMainWindow();
        ASSERT_NE (window, nullptr);
        holder = dynamic_cast<CentredPanel*> (window->getContentComponent());
        ASSERT_NE (holder, nullptr);
        panel = dynamic_cast<GUI*> (&holder->getPanel());
        ASSERT_NE (panel, nullptr);
    }

    ScopedStandaloneProcess standalone;
    std::unique_ptr<VeltraneApplication> app;
    VeltraneApplication::MainWindow* window = nullptr;
    CentredPanel* holder = nullptr;
    GUI* panel = nullptr;
};

/** Runs the event loop until done() holds or the time is up; returns done(). */
template <typename Condition>
bool dispatchUntil (Condition done, int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (!done() && juce::Time::getMillisecondCounter() < deadline)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (2);
    }

    return done();
}

} // namespace veltrane::test
