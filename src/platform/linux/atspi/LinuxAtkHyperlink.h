#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atk/atk.h>

namespace veltrane
{

/** ATK's hyperlink of a link widget: what Orca's Where Am I reads as the
    link's address. An armed download link gives its installer's address, a
    link that opens nothing gives none, an informational link its page's.
    Asked afresh on every call, so it follows the arming. */
struct LinuxAtkHyperlink final
{
    /** How the interface finds the widget of an accessible object. */
    using ComponentOf = juce::Component* (*) (gpointer accessible);

    /** The AtkHyperlinkImpl interface's init, for GInterfaceInfo; its data is a ComponentOf. */
    static void initImplementation (gpointer iface, gpointer componentOf);

    LinuxAtkHyperlink() = delete;
};

} // namespace veltrane
