#include "platform/linux/x11/LinuxX11.h"

#include "LinuxAtkKeys.h"

#include "LinuxAtspiLibraries.h"

#include <X11/Xutil.h>

#include <map>
#include <string>
#include <utility>

namespace veltrane
{

// The framework takes back Xlib's names that clash with its own.
constexpr int keyPressType = 2, keyReleaseType = 3;

namespace
{
struct Listener
{
    AtkKeySnoopFunc function;
    gpointer data;
};

std::map<guint, Listener>& listeners()
{
    static std::map<guint, Listener> registered;
    return registered;
}

guint addKeyEventListener (AtkKeySnoopFunc function, gpointer data)
{
    static guint lastId = 0;

    if (function == nullptr)
        return 0;

    listeners()[++lastId] = {function, data};
    return lastId;
}

void removeKeyEventListener (guint id)
{
    listeners().erase (id);
}

/** What GTK hands the listeners: the keysym as typed, the text a printable key
    or a Control chord gives, otherwise the keysym's name ("Tab", "KP_Enter"). */
struct KeyEvent
{
    explicit KeyEvent (XKeyEvent& key)
    {
        char typed[32] = {};
        KeySym keysym = NoSymbol;
        const auto length = XLookupString (&key, typed, (int) sizeof (typed) - 1, &keysym, nullptr);
        typed[juce::jlimit (0, (int) sizeof (typed) - 1, length)] = 0;

        const auto character = juce::CharPointer_UTF8 (typed).getAndAdvance();
        const bool graphic = length > 0 && character > 0x20 && character != 0x7f;

        if (graphic || (length > 0 && (key.state & ControlMask) != 0))
            text = typed;
        else if (const auto* name = XKeysymToString (keysym))
            text = name;

        atk.type = key.type == keyPressType ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
        atk.state = key.state;
        atk.keyval = (guint) keysym;
        atk.length = (gint) text.size();
        atk.string = text.data();
        atk.keycode = (guint16) key.keycode;
        atk.timestamp = (guint32) key.time;
    }

    std::string text;
    AtkKeyEventStruct atk{};
};
} // namespace

struct LinuxAtkKeys::Reader
{
    using NextEvent = juce::X11Symbols::XNextEvent;

    static inline NextEvent original = nullptr;

    /** The framework's own reading of its next event, with the X connection
        locked, just before it handles that event. */
    static int nextEvent (::Display* display, XEvent* event)
    {
        const auto result = original (display, event);

        if ((event->type == keyPressType || event->type == keyReleaseType) && LinuxAtkKeys::hasListeners())
        {
            KeyEvent key (event->xkey);

            if (LinuxAtkKeys::offer (key.atk))
                event->xany.window = None; // the framework passes over an event for no window
        }

        return result;
    }
};

//==============================================================================
LinuxAtkKeys::LinuxAtkKeys()
{
    const auto& library = *LinuxAtspiLibraries::atk();

    // Class structures live as long as the type system; this reference is never given back.
    auto* util = static_cast<AtkUtilClass*> (library.g_type_class_refFn (library.atk_util_get_typeFn()));
    util->add_key_event_listener = addKeyEventListener;
    util->remove_key_event_listener = removeKeyEventListener;

    auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();

    if (x11::frameworkDisplay() == nullptr || symbols == nullptr || Reader::original != nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    Reader::original = std::exchange (symbols->xNextEvent, &Reader::nextEvent);
    reading = true;
}

LinuxAtkKeys::~LinuxAtkKeys()
{
    if (!reading)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (auto* symbols = juce::X11Symbols::getInstanceWithoutCreating())
        symbols->xNextEvent = Reader::original;

    Reader::original = nullptr;
}

bool LinuxAtkKeys::hasListeners()
{
    return !listeners().empty();
}

bool LinuxAtkKeys::offer (AtkKeyEventStruct& event)
{
    // A listener may remove itself or others while it runs.
    const auto current = listeners();
    bool consumed = false;

    for (const auto& [id, listener] : current)
        if (listeners().count (id) != 0)
            consumed = listener.function (&event, listener.data) != 0 || consumed;

    return consumed;
}

} // namespace veltrane
