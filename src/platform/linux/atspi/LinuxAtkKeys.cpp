#include "platform/linux/x11/LinuxX11.h"

#include "LinuxAtkKeys.h"

#include "LinuxAtspiLibraries.h"

#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <cstring>
#include <map>
#include <vector>

// Xlib's hook on turning what the server sent into an event; declared in its
// internal header, which clashes with the framework's.
extern "C" Bool (*XESetWireToEvent (Display*, int, Bool (*) (Display*, XEvent*, xEvent*))) (Display*, XEvent*,
                                                                                            xEvent*);

namespace veltrane
{

using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);

// The framework takes back Xlib's names that clash with its own.
constexpr int keyPressType = 2, keyReleaseType = 3;

struct LinuxAtkKeys::Held
{
    ::Display* display = nullptr;
    ::Window wakeWindow = 0;
    WireToEvent originalPress = nullptr, originalRelease = nullptr;
    std::vector<XEvent> events; // taken from the connection, not yet offered
};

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

LinuxAtkKeys* active = nullptr;
LinuxAtkKeys::Held* activeHeld = nullptr;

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

} // namespace

struct LinuxAtkKeys::Hook
{
    /** Runs inside Xlib, with the connection locked, for every key event it reads:
        only keeps the event for the message thread. */
    static Bool takeKeyEvent (Display* display, XEvent* event, xEvent* wire);
};

Bool LinuxAtkKeys::Hook::takeKeyEvent (Display* display, XEvent* event, xEvent* wire)
{
    auto* held = activeHeld;
    const auto type = wire->u.u.type & 0x7f;
    const auto original = held == nullptr        ? nullptr
                          : type == keyPressType ? held->originalPress
                                                 : held->originalRelease;

    if (original == nullptr || !original (display, event, wire))
        return False;

    if (!LinuxAtkKeys::hasListeners())
        return True;

    held->events.push_back (*event);
    active->triggerAsyncUpdate();
    return False; // not queued: the framework sees it once no listener has consumed it
}

namespace
{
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

//==============================================================================
LinuxAtkKeys::LinuxAtkKeys()
    : held (std::make_unique<Held>())
{
    const auto& library = *LinuxAtspiLibraries::atk();

    // Class structures live as long as the type system; this reference is never given back.
    auto* util = static_cast<AtkUtilClass*> (library.g_type_class_refFn (library.atk_util_get_typeFn()));
    util->add_key_event_listener = addKeyEventListener;
    util->remove_key_event_listener = removeKeyEventListener;

    held->display = x11::frameworkDisplay();

    if (held->display == nullptr || active != nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // The framework drops whatever arrives for a window it does not know.
    XSetWindowAttributes attributes{};
    held->wakeWindow = XCreateWindow (held->display, DefaultRootWindow (held->display), -1, -1, 1, 1, 0,
                                      CopyFromParent, InputOnly, nullptr, 0, &attributes);

    active = this;
    activeHeld = held.get();
    held->originalPress = XESetWireToEvent (held->display, keyPressType, Hook::takeKeyEvent);
    held->originalRelease = XESetWireToEvent (held->display, keyReleaseType, Hook::takeKeyEvent);
}

LinuxAtkKeys::~LinuxAtkKeys()
{
    cancelPendingUpdate();

    if (active != this)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XESetWireToEvent (held->display, keyPressType, held->originalPress);
        XESetWireToEvent (held->display, keyReleaseType, held->originalRelease);
        active = nullptr;
        activeHeld = nullptr;
    }

    // Nobody is left to ask: what is still held goes to the framework.
    release (false);

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XDestroyWindow (held->display, held->wakeWindow);
    XFlush (held->display);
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

void LinuxAtkKeys::handleAsyncUpdate()
{
    release (true);
}

void LinuxAtkKeys::release (bool offerFirst)
{
    std::vector<XEvent> passed;

    // A listener's call may read more keys from the connection meanwhile.
    while (!held->events.empty())
    {
        auto event = held->events.front();
        held->events.erase (held->events.begin());

        if (offerFirst)
        {
            std::unique_ptr<KeyEvent> key;

            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                key = std::make_unique<KeyEvent> (event.xkey);
            }

            if (offer (key->atk))
                continue;
        }

        passed.push_back (event);
    }

    if (passed.empty())
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Each goes to the head of the queue: the last first keeps their order.
    for (auto it = passed.rbegin(); it != passed.rend(); ++it)
        XPutBackEvent (held->display, &*it);

    // Its arrival has the framework read the queue, where they now wait.
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = held->wakeWindow;
    wake.xclient.message_type = None;
    wake.xclient.format = 32;
    XSendEvent (held->display, held->wakeWindow, False, NoEventMask, &wake);
    XFlush (held->display);
}

} // namespace veltrane
