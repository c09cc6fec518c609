#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The framework's GUI layer lives for the whole test process.
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

/** Refuses to run more than one test in a process. A test that stops the
    message loop leaves the framework refusing every later message for the rest
    of the process, so a second test would fail, or pass, for the first one's
    reasons. CTest starts each test on its own. */
class OneTestPerProcess final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramStart (const ::testing::UnitTest& unitTest) override
    {
        if (unitTest.test_to_run_count() <= 1 && GTEST_FLAG_GET (repeat) == 1)
            return;

        std::fprintf (stderr,
                      "veltrane_tests runs one test per process; pick one with --gtest_filter "
                      "(selected %d, repeat %d). ctest runs each test on its own.\n",
                      unitTest.test_to_run_count(), (int) GTEST_FLAG_GET (repeat));
        std::exit (2);
    }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new OneTestPerProcess()); // gtest takes ownership
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());                      // gtest takes ownership
    return RUN_ALL_TESTS();
}
