/*
 * Sits in front of atk-bridge on the accessibility bus and decides, for each method call to an
 * object path, whether the bridge may have it or a reply goes out from here. The constructor
 * installs filter on the bridge's connection with the tree as its data. For a call, filter reads
 * the arguments, finds the object in the tree, notes what that object can do, and hands these
 * facts to judge. judge touches neither ATK nor D-Bus: it works on plain values and returns a
 * verdict, which replyTo turns into a message. A passing verdict leaves the call to the bridge.
 */
#include "LinuxAtspiGuard.h"

#include "LinuxAtkTree.h"

#include <atk/atk.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include <dlfcn.h>

namespace veltrane
{

namespace
{
// Each prefix ends in its separator, so cutting off its length leaves the bare name:
// "/org/a11y/atspi/accessible/12" gives "12" and "org.a11y.atspi.Text" gives "Text".
constexpr const char* objectPrefix = "/org/a11y/atspi/accessible/";
constexpr const char* atspiPrefix = "org.a11y.atspi.";
constexpr const char* dbusPrefix = "org.freedesktop.DBus.";

// The last of AtkTextGranularity, and of the Collection's tree kinds (restrict
// children, restrict sibling, in order); atk-bridge knows no others.
constexpr std::int64_t lastGranularity = ATK_TEXT_GRANULARITY_PARAGRAPH;
constexpr std::int64_t lastTreeKind = 2;

// The sort orders atk-bridge implements: canonical and reverse canonical.
constexpr std::int64_t canonicalOrder = 1, reverseCanonicalOrder = 4;

// AT-SPI's locale types in order, and the C library's categories they name.
constexpr int localeCategories[] = {LC_MESSAGES, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};

/** The libdbus, libatspi and GObject functions the filter calls: the libraries
    that atk-bridge brought in, so looked up through it. */
#define VELTRANE_GUARD_FUNCTIONS(X)                                                                          \
    X (dbus_connection_add_filter)                                                                           \
    X (dbus_connection_remove_filter)                                                                        \
    X (dbus_connection_send)                                                                                 \
    X (dbus_message_get_type)                                                                                \
    X (dbus_message_get_path)                                                                                \
    X (dbus_message_get_interface)                                                                           \
    X (dbus_message_get_member)                                                                              \
    X (dbus_message_get_signature)                                                                           \
    X (dbus_message_get_no_reply)                                                                            \
    X (dbus_message_new_error)                                                                               \
    X (dbus_message_new_method_return)                                                                       \
    X (dbus_message_append_args)                                                                             \
    X (dbus_message_unref)                                                                                   \
    X (dbus_message_iter_init)                                                                               \
    X (dbus_message_iter_get_arg_type)                                                                       \
    X (dbus_message_iter_get_basic)                                                                          \
    X (dbus_message_iter_next)                                                                               \
    X (atspi_get_a11y_bus)                                                                                   \
    X (g_object_get_data)                                                                                    \
    X (g_type_check_instance_is_a)                                                                           \
    X (atk_action_get_type)                                                                                  \
    X (atk_text_get_type)                                                                                    \
    X (atk_hyperlink_impl_get_type)                                                                          \
    X (atk_text_get_range_extents)                                                                           \
    X (atk_object_get_parent)

// libatspi's header is not needed for its one function here.
using AtspiGetA11yBus = DBusConnection* (*) ();

// One untyped pointer per listed function, with the function's own name as the member name.
// VELTRANE_CALL relies on that match: it takes the type from the header's declaration and the
// address from here, so nothing has to be linked.
struct Functions
{
#define VELTRANE_DECLARE_GUARD_FUNCTION(name) void* name = nullptr;
    VELTRANE_GUARD_FUNCTIONS (VELTRANE_DECLARE_GUARD_FUNCTION)
#undef VELTRANE_DECLARE_GUARD_FUNCTION
};

// Gives the filled table, or nullptr when the bridge library is not loaded or any one name is
// missing. The outcome is kept for the life of the process, failure included, so the first call
// must come after the bridge has started. VELTRANE_CALL does not test for nullptr; it may be used
// only where this has already succeeded, which holds in filter because the constructor checks
// first.
const Functions* functions()
{
    static const Functions* const loaded = []() -> const Functions*
    {
        static Functions f;
        // Already open: the bridge is running.
        auto* library = dlopen ("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

        if (library == nullptr)
            return nullptr;

        bool complete = true;
// The lookup stands left of the && so that it still runs after an earlier name has failed; one
// missing name leaves complete false for good.
#define VELTRANE_LOOK_UP_GUARD_FUNCTION(name)                                                                \
    complete = (f.name = dlsym (library, #name)) != nullptr && complete;
        VELTRANE_GUARD_FUNCTIONS (VELTRANE_LOOK_UP_GUARD_FUNCTION)
#undef VELTRANE_LOOK_UP_GUARD_FUNCTION

        // The handle stays open as long as the bridge; this reference goes with it.
        return complete ? &f : nullptr;
    }();

    return loaded;
}

/** A function of the table with the type of its declaration. */
#define VELTRANE_CALL(name) (reinterpret_cast<decltype (&::name)> (functions()->name))

bool startsWith (const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind (prefix, 0) == 0;
}

/** Whether the object has an AT-SPI interface, as atk-bridge's GetInterfaces lists them. */
bool implements (const LinuxAtspiGuard::Target& target, const std::string& name)
{
    if (!startsWith (name, atspiPrefix))
        return false;

    const auto shortName = name.substr (std::strlen (atspiPrefix));

    // These three count as present on every object, so no flag in the target stands for them.
    if (shortName == "Accessible" || shortName == "Component" || shortName == "Collection")
        return true;

    if (shortName == "Application")
        return target.isApplication;

    if (shortName == "Action")
        return target.hasAction;

    if (shortName == "Text")
        return target.hasText;

    if (shortName == "Hyperlink")
        return target.hasHyperlink;

    // Any other AT-SPI name counts as absent, so an interface newly given to the tree's objects
    // must be added above or its calls are refused.
    return false;
}

LinuxAtspiGuard::Verdict error (const char* name, std::string text)
{
    LinuxAtspiGuard::Verdict verdict;
    verdict.kind = LinuxAtspiGuard::Verdict::Kind::error;
    verdict.errorName = name;
    verdict.replyText = std::move (text);
    return verdict;
}

// The category matters only to a locale verdict. An extents verdict gets its range and coordinate
// type from judge afterwards.
LinuxAtspiGuard::Verdict answer (LinuxAtspiGuard::Verdict::Kind kind, std::string text = {}, int category = 0)
{
    LinuxAtspiGuard::Verdict verdict;
    verdict.kind = kind;
    verdict.replyText = std::move (text);
    verdict.localeCategory = category;
    return verdict;
}

//==============================================================================
/** The object a path names: the root, or the one the bridge numbered so. */
AtkObject* objectAt (LinuxAtkTree& tree, const char* path)
{
    // The path must already be known to start with objectPrefix, or this would point past its end;
    // filter checks that before both of its calls.
    const auto* name = path + std::strlen (objectPrefix);

    if (std::strcmp (name, "root") == 0)
        return tree.getRoot();

    // The bridge numbers objects from 1 and notes each one's number on it.
    char* end = nullptr;
    const auto number = std::strtol (name, &end, 10);

    // Accepts only the plain spelling of a positive int. "12" passes; "012", "-1" and an empty
    // name fail on the first character, "12x" on what is left after the digits, and a number too
    // big for an int on the last test.
    if (*name < '1' || *name > '9' || *end != 0 || number <= 0 || number > std::numeric_limits<int>::max())
        return nullptr;

    // An object the bridge has not numbered yet has no such data and reads as 0, which cannot
    // equal a number that is at least 1.
    return tree.findObject (
        [number] (AtkObject* object)
        {
            return GPOINTER_TO_INT (VELTRANE_CALL (g_object_get_data) (reinterpret_cast<GObject*> (object),
                                                                       "spi-dbus-id")) == (int) number;
        });
}

bool isInstanceOf (AtkObject* object, GType type)
{
    return VELTRANE_CALL (g_type_check_instance_is_a) (reinterpret_cast<GTypeInstance*> (object), type) !=
           FALSE;
}

// Copies a message's top-level arguments into two lists, whole numbers and texts, each in argument
// order. The signature is kept beside them because the lists alone no longer tell which position
// or type a value had; judge checks it before it relies on an index.
LinuxAtspiGuard::Call readCall (DBusMessage* message)
{
    LinuxAtspiGuard::Call call;
    const auto* interfaceName = VELTRANE_CALL (dbus_message_get_interface) (message);
    call.interfaceName = interfaceName != nullptr ? interfaceName : "";
    call.member = VELTRANE_CALL (dbus_message_get_member) (message);
    call.signature = VELTRANE_CALL (dbus_message_get_signature) (message);

    DBusMessageIter iter;

    // False means the call has no arguments, so the loop below can read one before it first
    // advances.
    if (!VELTRANE_CALL (dbus_message_iter_init) (message, &iter))
        return call;

    do
    {
        switch (VELTRANE_CALL (dbus_message_iter_get_arg_type) (&iter))
        {
        case DBUS_TYPE_INT32:
        {
            // Read as signed, so that a negative offset stays negative for the range check in
            // judge.
            dbus_int32_t value = 0;
            VELTRANE_CALL (dbus_message_iter_get_basic) (&iter, &value);
            call.numbers.push_back (value);
            break;
        }
        case DBUS_TYPE_UINT32:
        case DBUS_TYPE_BOOLEAN:
        {
            // A D-Bus boolean is handed over as a 32-bit value too, so both types can share this
            // variable.
            dbus_uint32_t value = 0;
            VELTRANE_CALL (dbus_message_iter_get_basic) (&iter, &value);
            call.numbers.push_back (value);
            break;
        }
        case DBUS_TYPE_STRING:
        case DBUS_TYPE_OBJECT_PATH:
        {
            // The pointer leads into the message, which keeps owning the characters; the list
            // takes a copy.
            const char* value = nullptr;
            VELTRANE_CALL (dbus_message_iter_get_basic) (&iter, &value);
            call.texts.emplace_back (value != nullptr ? value : "");
            break;
        }
        // Containers are stepped over whole, without a look inside. For a signature that starts
        // "(...)uib" the first number is therefore the u after the structure, not something within
        // it.
        default:
            break;
        }
    } while (VELTRANE_CALL (dbus_message_iter_next) (&iter));

    return call;
}

// Builds the message for any verdict but pass; the caller owns it and must unref it. It can be
// nullptr when libdbus runs out of memory. The object may be nullptr only with an error verdict,
// which judge gives for an unknown object before anything else can need one.
DBusMessage* replyTo (DBusMessage* message, AtkObject* object, const LinuxAtspiGuard::Verdict& verdict)
{
    using Kind = LinuxAtspiGuard::Verdict::Kind;

    if (verdict.kind == Kind::error)
        return VELTRANE_CALL (dbus_message_new_error) (message, verdict.errorName.c_str(),
                                                       verdict.replyText.c_str());

    auto* reply = VELTRANE_CALL (dbus_message_new_method_return) (message);

    if (reply == nullptr || verdict.kind == Kind::emptyReply)
        return reply;

    if (verdict.kind == Kind::extents)
    {
        // Stays all zero when the range is empty or reversed, so ATK is not asked about it. The
        // cast below holds because judge gives this verdict only for an object that has the Text
        // interface.
        AtkTextRectangle rect{0, 0, 0, 0};

        if (verdict.rangeStart < verdict.rangeEnd)
            VELTRANE_CALL (atk_text_get_range_extents)
        (reinterpret_cast<AtkText*> (object), verdict.rangeStart, verdict.rangeEnd,
         (AtkCoordType) verdict.coordType, &rect);

        VELTRANE_CALL (dbus_message_append_args)
        (reply, DBUS_TYPE_INT32, &rect.x, DBUS_TYPE_INT32, &rect.y, DBUS_TYPE_INT32, &rect.width,
         DBUS_TYPE_INT32, &rect.height, DBUS_TYPE_INVALID);
        return reply;
    }

    std::string text = verdict.replyText;

    if (verdict.kind == Kind::locale)
    {
        // A null second argument only asks for the current setting and changes nothing. The index
        // is in range because judge has checked it.
        const auto* locale = std::setlocale (localeCategories[verdict.localeCategory], nullptr);
        text = locale != nullptr ? locale : "C";
    }

    // libdbus wants the address of the pointer to the characters, and copies them as it appends,
    // so the local text need not outlive this function.
    const auto* value = text.c_str();
    VELTRANE_CALL (dbus_message_append_args) (reply, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
    return reply;
}

// libdbus runs filters before the handlers registered for object paths, which is how this one sees
// a call ahead of the bridge. NOT_YET_HANDLED passes the message on; HANDLED ends its journey
// here.
DBusHandlerResult filter (DBusConnection* connection, DBusMessage* message, void* data)
{
    if (VELTRANE_CALL (dbus_message_get_type) (message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    const auto* path = VELTRANE_CALL (dbus_message_get_path) (message);

    // Calls without interface or member are libdbus's to refuse.
    if (path == nullptr || std::strncmp (path, objectPrefix, std::strlen (objectPrefix)) != 0 ||
        VELTRANE_CALL (dbus_message_get_member) (message) == nullptr)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    auto& tree = *static_cast<LinuxAtkTree*> (data);
    const auto call = readCall (message);
    LinuxAtspiGuard::Target target;
    auto* object = objectAt (tree, path);

    // An unknown object keeps the target's defaults, and judge turns it down on exists alone.
    if (object != nullptr)
    {
        target.exists = true;
        target.isApplication = object == tree.getRoot();
        target.hasAction = isInstanceOf (object, VELTRANE_CALL (atk_action_get_type)());
        target.hasText = isInstanceOf (object, VELTRANE_CALL (atk_text_get_type)());
        target.hasHyperlink = isInstanceOf (object, VELTRANE_CALL (atk_hyperlink_impl_get_type)());

        // The bridge walks from a Collection call's current object up to the collection.
        if (!call.texts.empty() && !call.signature.empty() && call.signature[0] == 'o' &&
            startsWith (call.texts[0], objectPrefix))
        {
            // With an object path as the first argument, the first text is that path.
            auto* named = objectAt (tree, call.texts[0].c_str());
            target.namedObjectIsThis = named != nullptr && named == object;

            // The climb starts at the named object itself, so an object also counts as holding
            // itself; namedObjectIsThis tells that case apart. For a button in a window, a call on
            // the window meets the button first, then its ancestors up to the window.
            for (; named != nullptr && !target.holdsNamedObject;
                 named = VELTRANE_CALL (atk_object_get_parent) (named))
                target.holdsNamedObject = named == object;
        }
    }

    const auto verdict = LinuxAtspiGuard::judge (target, call);

    if (verdict.kind == LinuxAtspiGuard::Verdict::Kind::pass)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    // A caller that wants no reply gets none, but the call still counts as handled and does not
    // reach the bridge.
    if (!VELTRANE_CALL (dbus_message_get_no_reply) (message))
    {
        if (auto* reply = replyTo (message, object, verdict))
        {
            // Sending takes its own reference, so ours has to be given up afterwards.
            VELTRANE_CALL (dbus_connection_send) (connection, reply, nullptr);
            VELTRANE_CALL (dbus_message_unref) (reply);
        }
    }

    return DBUS_HANDLER_RESULT_HANDLED;
}
} // namespace

//==============================================================================
LinuxAtspiGuard::Verdict LinuxAtspiGuard::judge (const Target& target, const Call& call)
{
    const auto& name = call.interfaceName;
    const auto& member = call.member;

    // Introspection and the peer interface serve any path.
    if (name == "org.freedesktop.DBus.Introspectable" || name == "org.freedesktop.DBus.Peer")
        return {};

    // Must precede the interface checks, since the target's other fields mean nothing without an
    // object.
    if (!target.exists)
        return error (DBUS_ERROR_UNKNOWN_OBJECT, "No such object");

    // Asking for a property of org.a11y.atspi.Action on an object without actions ends here with
    // an error, while the same request on one with actions goes on to the bridge.
    if (startsWith (name, dbusPrefix))
    {
        // Properties name the interface they belong to first.
        if (name == DBUS_INTERFACE_PROPERTIES && !call.texts.empty() && !implements (target, call.texts[0]))
            return error (DBUS_ERROR_UNKNOWN_INTERFACE, "The object has no interface " + call.texts[0]);

        return {};
    }

    if (!implements (target, name))
        return error (DBUS_ERROR_UNKNOWN_INTERFACE, "The object has no interface " + name);

    const auto shortName = name.substr (std::strlen (atspiPrefix));

    if (shortName == "Application")
    {
        // atk-bridge leaves these three without an answer.
        if (member == "GetLocale")
        {
            // The signature check also guarantees that numbers[0] exists and is not negative, so
            // only the upper bound remains to be tested.
            if (call.signature != "u")
                return error (DBUS_ERROR_INVALID_ARGS, "GetLocale takes one locale type");

            // The table has six entries: type 5 gives LC_TIME, type 6 is refused.
            if (call.numbers[0] >= (std::int64_t) std::size (localeCategories))
                return error (DBUS_ERROR_INVALID_ARGS, "No such locale type");

            return answer (Verdict::Kind::locale, {}, (int) call.numbers[0]);
        }

        if (member == "registerToolkitEventListener" || member == "registerObjectEventListener")
            return answer (Verdict::Kind::emptyReply);

        // No address: every client stays on the bus, where this filter sees its calls.
        if (member == "GetApplicationBusAddress")
            return answer (Verdict::Kind::text);
    }

    // The signature is compared before numbers[1] is read, which makes the index valid. A call
    // with another signature is left to the bridge.
    if (shortName == "Text" && member == "GetStringAtOffset" && call.signature == "iu" &&
        call.numbers[1] > lastGranularity)
        return error (DBUS_ERROR_INVALID_ARGS, "No such text granularity");

    // ATK takes only ranges that start in the text and end after they start
    // (and complains of others); the rest are clamped here.
    if (shortName == "Text" && member == "GetRangeExtents" && call.signature == "iiu" &&
        (call.numbers[0] < 0 || call.numbers[0] >= call.numbers[1]))
    {
        // A range of -3 to 5 is measured as 0 to 5. One of 4 to 4, or of -3 to -1 (which becomes 0
        // to -1), yields the zero rectangle in replyTo. A range of 2 to 5 does not come here at
        // all.
        auto verdict = answer (Verdict::Kind::extents);
        verdict.rangeStart = (int) std::max<std::int64_t> (call.numbers[0], 0);
        verdict.rangeEnd = (int) call.numbers[1];
        verdict.coordType = (int) call.numbers[2];
        return verdict;
    }

    // The match rule is a structure, which readCall steps over, so numbers[0] is the sort order in
    // all three methods. In GetMatchesFrom and GetMatchesTo the current object's path comes before
    // the rule, hence the "o(".
    if (shortName == "Collection" &&
        (member == "GetMatches" || member == "GetMatchesFrom" || member == "GetMatchesTo") &&
        !call.numbers.empty() && startsWith (call.signature, member == "GetMatches" ? "(" : "o("))
    {
        // The sort order comes first; atk-bridge warns of every other and finds nothing.
        if (call.numbers[0] != canonicalOrder && call.numbers[0] != reverseCanonicalOrder)
            return error (DBUS_ERROR_NOT_SUPPORTED, "Only the canonical sort orders are supported");

        if (member != "GetMatches")
        {
            // Then the tree kind; atk-bridge never answers one it does not know.
            if (call.numbers.size() < 2 || call.numbers[1] > lastTreeKind)
                return error (DBUS_ERROR_INVALID_ARGS, "No such tree kind");

            // It walks up from the current object until it meets the collection, and
            // starts from the current object's parent.
            if (!target.holdsNamedObject || target.namedObjectIsThis)
                return error (DBUS_ERROR_INVALID_ARGS, "The current object is not in the collection");
        }
    }

    // What gets this far has a known object and an interface that object implements, and goes to
    // the bridge unchanged.
    return {};
}

// The tree is kept by reference and handed to the filter as its data, so it must outlive this
// object; LinuxAtspiBridge destroys the guard before the tree.
LinuxAtspiGuard::LinuxAtspiGuard (LinuxAtkTree& t)
    : tree (t)
{
    if (functions() == nullptr)
        return;

    // The bridge's own connection: libatspi opens the accessibility bus once per process.
    auto* bus = reinterpret_cast<AtspiGetA11yBus> (functions()->atspi_get_a11y_bus)();

    // The connection is noted only once the filter is in place, so that the destructor removes
    // nothing that was not added.
    if (bus != nullptr && VELTRANE_CALL (dbus_connection_add_filter) (bus, filter, &tree, nullptr))
        connection = bus;
}

// libdbus finds the filter by function and data together, so both must be the same as when it was
// added. This has to run while the bridge is still up, before its cleanup, as ~LinuxAtspiBridge
// does.
LinuxAtspiGuard::~LinuxAtspiGuard()
{
    if (connection != nullptr)
        VELTRANE_CALL (dbus_connection_remove_filter)
    (static_cast<DBusConnection*> (connection), filter, &tree);
}

} // namespace veltrane
