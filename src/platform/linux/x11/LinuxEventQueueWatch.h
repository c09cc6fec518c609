#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Keeps X events from waiting unseen in the client library's queue.

    The framework reads its X connection only when the connection becomes
    readable. Any request that waits for a reply (its own repaint bookkeeping does
    one at every frame) moves events that have already arrived into the client
    library's queue, and when nothing else arrives afterwards they stay there: a
    click or a close request is then handled only once the pointer moves again.
    At every frame of the window this looks at that queue and, when events are
    waiting in it, sends the connection an event of its own, whose arrival makes
    the framework read them all. */
class LinuxEventQueueWatch final
{
public:
    explicit LinuxEventQueueWatch (juce::Component& window);
    ~LinuxEventQueueWatch();

private:
    void wakeReaderIfEventsWait();

    unsigned long wakeWindow = 0;
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxEventQueueWatch)
};

} // namespace veltrane
