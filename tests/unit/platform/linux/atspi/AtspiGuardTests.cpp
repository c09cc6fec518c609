// The rules by which calls from accessibility clients are answered before
// atk-bridge sees them, or left to it.

#include "platform/linux/atspi/LinuxAtspiGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using veltrane::LinuxAtspiGuard;
using Kind = LinuxAtspiGuard::Verdict::Kind;

// Ends in a dot so that an interface's short name can be appended. The joined name is used in two
// places: as the interface of a direct call, and as the first text argument of a Properties call,
// which names there the interface whose property is wanted.
const std::string atspi = "org.a11y.atspi.";
// The limits of D-Bus's signed and unsigned 32-bit integers, held in 64 bits because one list of
// numbers carries both kinds. In 32 signed bits 4294967295 would turn into -1 and no longer be
// told apart from a real -1, such as the end offset passed to GetText.
constexpr std::int64_t intMin = -2147483648LL, intMax = 2147483647LL, uintMax = 4294967295LL;

// The flags are positional, so this helper, the two below and the braced targets in the tables all
// depend on the order of Target's members. The first is set for an object that exists, which is
// why the rows for a vanished object pass an empty {}. The second is what lets Application calls
// through here, while the same interface is refused on the button.
LinuxAtspiGuard::Target application()
{
    return {true, true, false, false};
}

// The third and fourth flags stand for Text and Action together. With both set, calls to those
// interfaces are judged by their arguments; with both clear, as on the panel, they are refused
// with UnknownInterface whatever the arguments are.
LinuxAtspiGuard::Target button()
{
    return {true, false, true, true};
}

// The default of true lets a Collection row reach the checks of its tree and sort order. Passing
// false keeps those arguments valid, so that the refusal can only come from the named object lying
// outside the collection.
LinuxAtspiGuard::Target panel (bool holdsNamedObject = true)
{
    return {true, false, false, false, holdsNamedObject};
}

// Numbers and texts hold the arguments by kind, each list in the order of the signature, with
// booleans among the numbers. A match rule's contents are left out: for "o(aiia{ss}iaiiasib)uuib"
// the list {1, 3, 0, 0} is just the trailing uuib, so the sort order is 1 and the tree 3, and the
// leading object path goes into the texts.
LinuxAtspiGuard::Call call (std::string interfaceName, std::string member, std::string signature,
                            std::vector<std::int64_t> numbers = {}, std::vector<std::string> texts = {})
{
    return {std::move (interfaceName), std::move (member), std::move (signature), std::move (numbers),
            std::move (texts)};
}
} // namespace

// Goes through judge alone, with plain data for the object and the call, so neither a bus nor a
// bridge has to run. Several rows sit just past a limit whose last good value is in the table of
// calls left to the bridge: granularity 5 here against 4 there, tree 3 here against 2 there. Move
// both rows together when a limit changes.
TEST (AtspiGuardTest, CallsTheBridgeWouldAbortOnHangOnOrLeaveUnansweredAreAnsweredHere)
{
    const struct
    {
        const char* what;
        LinuxAtspiGuard::Target target;
        // The member's name hides the helper only inside the struct; in the rows below, call (...)
        // still means the function.
        LinuxAtspiGuard::Call call;
        Kind kind;
        // Empty in the rows that expect a locale, a text, an empty reply or extents, so the loop
        // also proves that those verdicts carry no error name. In the Collection rows it tells the
        // reasons apart: InvalidArgs for a bad tree or starting object, NotSupported for a sort
        // order.
        const char* errorName;
    } cases[] = {
        // atk-bridge asserts on a granularity it does not know.
        {"granularity 5", button(), call (atspi + "Text", "GetStringAtOffset", "iu", {-1, 5}), Kind::error,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"granularity 2^32-1", button(), call (atspi + "Text", "GetStringAtOffset", "iu", {0, uintMax}),
         Kind::error, "org.freedesktop.DBus.Error.InvalidArgs"},
        // Embedded rewires every object's Component interface to a client's: no object here is a plug.
        {"Socket.Embedded", application(), call (atspi + "Socket", "Embedded", "s", {}, {"/x"}), Kind::error,
         "org.freedesktop.DBus.Error.UnknownInterface"},
        // Never answered by the bridge.
        {"GetLocale", application(), call (atspi + "Application", "GetLocale", "u", {0}), Kind::locale, ""},
        {"GetLocale 6", application(), call (atspi + "Application", "GetLocale", "u", {6}), Kind::error,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"GetLocale without its type", application(), call (atspi + "Application", "GetLocale", ""),
         Kind::error, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"registerToolkitEventListener", application(),
         call (atspi + "Application", "registerToolkitEventListener", ""), Kind::emptyReply, ""},
        {"registerObjectEventListener", application(),
         call (atspi + "Application", "registerObjectEventListener", "s", {}, {"x"}), Kind::emptyReply, ""},
        {"GetMatchesFrom tree 3", panel(),
         call (atspi + "Collection", "GetMatchesFrom", "o(aiia{ss}iaiiasib)uuib", {1, 3, 0, 0}, {"/"}),
         Kind::error, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"GetMatchesTo tree 2^32-1", panel(),
         call (atspi + "Collection", "GetMatchesTo", "o(aiia{ss}iaiiasib)uubib", {4, uintMax, 0, 0, 0},
               {"/"}),
         Kind::error, "org.freedesktop.DBus.Error.InvalidArgs"},
        // The bridge walks up from the current object to the collection, past the root if it is not there.
        {"GetMatchesFrom from outside", panel (false),
         call (atspi + "Collection", "GetMatchesFrom", "o(aiia{ss}iaiiasib)uuib", {1, 2, 0, 0}, {"/"}),
         Kind::error, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"GetMatchesTo from the collection itself",
         {true, true, false, false, true, true},
         call (atspi + "Collection", "GetMatchesTo", "o(aiia{ss}iaiiasib)uubib", {1, 0, 1, 0, 0}, {"/"}),
         Kind::error,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"GetMatchesFrom the collection itself",
         {true, true, false, false, true, true},
         call (atspi + "Collection", "GetMatchesFrom", "o(aiia{ss}iaiiasib)uuib", {1, 1, 0, 0}, {"/"}),
         Kind::error,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        // The bridge warns of every sort order but the canonical two.
        {"GetMatches sorted by flow", panel(),
         call (atspi + "Collection", "GetMatches", "(aiia{ss}iaiiasib)uib", {2, 0, 0}), Kind::error,
         "org.freedesktop.DBus.Error.NotSupported"},
        {"GetMatchesTo sorted by nothing", panel(),
         call (atspi + "Collection", "GetMatchesTo", "o(aiia{ss}iaiiasib)uubib", {0, 0, 0, 0, 0}, {"/"}),
         Kind::error, "org.freedesktop.DBus.Error.NotSupported"},
        // No private socket: every client stays where this filter sees it.
        {"GetApplicationBusAddress", application(),
         call (atspi + "Application", "GetApplicationBusAddress", ""), Kind::text, ""},
        // ATK complains of these ranges; they are clamped here.
        {"range backwards", button(), call (atspi + "Text", "GetRangeExtents", "iiu", {4, 2, 0}),
         Kind::extents, ""},
        {"range from below the text", button(),
         call (atspi + "Text", "GetRangeExtents", "iiu", {intMin, 3, 0}), Kind::extents, ""},
        // Interfaces an object lacks, where the bridge prints a critical for each call.
        {"Action on the panel", panel(), call (atspi + "Action", "DoAction", "i", {0}), Kind::error,
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {"Text on the panel", panel(), call (atspi + "Text", "GetText", "ii", {0, -1}), Kind::error,
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {"Application on a button", button(), call (atspi + "Application", "GetLocale", "u", {0}),
         Kind::error, "org.freedesktop.DBus.Error.UnknownInterface"},
        {"Value", button(), call (atspi + "Value", "GetMinimumValue", ""), Kind::error,
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {"Text's property on the panel", panel(),
         call ("org.freedesktop.DBus.Properties", "Get", "ss", {}, {atspi + "Text", "CharacterCount"}),
         Kind::error, "org.freedesktop.DBus.Error.UnknownInterface"},
        {"all of Action's properties on the panel", panel(),
         call ("org.freedesktop.DBus.Properties", "GetAll", "s", {}, {atspi + "Action"}), Kind::error,
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {"an object that is gone",
         {},
         call (atspi + "Accessible", "GetRole", ""),
         Kind::error,
         "org.freedesktop.DBus.Error.UnknownObject"},
        {"a property of an object that is gone",
         {},
         call ("org.freedesktop.DBus.Properties", "Get", "ss", {}, {atspi + "Accessible", "Name"}),
         Kind::error,
         "org.freedesktop.DBus.Error.UnknownObject"},
    };

    for (const auto& c : cases)
    {
        // The comparisons print only the two values, so the row's name has to come from this
        // trace.
        SCOPED_TRACE (c.what);
        const auto verdict = LinuxAtspiGuard::judge (c.target, c.call);
        EXPECT_EQ (verdict.kind, c.kind);
        EXPECT_EQ (verdict.errorName, c.errorName);
    }
}

// The table above checks only that such ranges get the extents verdict; the numbers that go with
// it are checked here.
TEST (AtspiGuardTest, RangesAreClampedToStartInTheText)
{
    const auto verdict = LinuxAtspiGuard::judge (
        button(), call (atspi + "Text", "GetRangeExtents", "iiu", {intMin, intMax, 1}));
    EXPECT_EQ (verdict.kind, Kind::extents);
    // The start of -2147483648 is raised to 0, the first offset in the text.
    EXPECT_EQ (verdict.rangeStart, 0);
    // The end is passed on as it came, even far beyond any real text: the call and the target's
    // flags say nothing of the text's length, so whoever uses the verdict has to limit the end
    // itself.
    EXPECT_EQ (verdict.rangeEnd, intMax);
    // The third argument must survive the clamping, and 1 is used because a 0 could also be a
    // value that was never filled in.
    EXPECT_EQ (verdict.coordType, 1);

    // Empty ranges stay empty.
    const auto backwards =
        LinuxAtspiGuard::judge (button(), call (atspi + "Text", "GetRangeExtents", "iiu", {9, 3, 0}));
    // Any start at or past the end counts as empty, so both 9 to 3 left alone and a range
    // collapsed to 3 to 3 would pass. Code that uses the verdict must therefore not take end minus
    // start for a length without checking its sign.
    EXPECT_GE (backwards.rangeStart, backwards.rangeEnd);
}

// The counterpart of the refusals: a rule made too broad shows up here. Extreme numbers are passed
// on where the bridge copes with them, as in GetText from -2147483648 to 2147483647, though the
// same start is clamped for GetRangeExtents.
TEST (AtspiGuardTest, CallsTheBridgeServesWellAreLeftToIt)
{
    // Two rows mark where the rules end. GetMatchesFrom with the signature "s" is let through, so
    // its number checks must not run on arguments of another shape. Introspection of a vanished
    // object passes too, although GetRole on one gives UnknownObject.
    const struct
    {
        const char* what;
        LinuxAtspiGuard::Target target;
        LinuxAtspiGuard::Call call;
    } cases[] = {
        {"a child index", panel(), call (atspi + "Accessible", "GetChildAtIndex", "i", {intMax})},
        {"the last granularity", button(), call (atspi + "Text", "GetStringAtOffset", "iu", {intMin, 4})},
        {"a range in the text", button(), call (atspi + "Text", "GetRangeExtents", "iiu", {0, intMax, 0})},
        {"text at any offsets", button(), call (atspi + "Text", "GetText", "ii", {intMin, intMax})},
        {"an action index", button(), call (atspi + "Action", "DoAction", "i", {intMin})},
        {"extents in any frame", panel(), call (atspi + "Component", "GetExtents", "u", {uintMax})},
        {"the in-order tree", panel(),
         call (atspi + "Collection", "GetMatchesFrom", "o(aiia{ss}iaiiasib)uuib", {1, 2, intMax, 1}, {"/"})},
        {"matches in reverse", panel(),
         call (atspi + "Collection", "GetMatches", "(aiia{ss}iaiiasib)uib", {4, intMin, 1})},
        {"GetMatchesFrom with other arguments", panel(),
         call (atspi + "Collection", "GetMatchesFrom", "s", {}, {"x"})},
        {"a property it has", button(),
         call ("org.freedesktop.DBus.Properties", "Get", "ss", {}, {atspi + "Text", "CharacterCount"})},
        {"the application's id", application(),
         call ("org.freedesktop.DBus.Properties", "Set", "ssv", {}, {atspi + "Application", "Id"})},
        {"introspection of an object that is gone",
         {},
         call ("org.freedesktop.DBus.Introspectable", "Introspect", "")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the kind is compared, since a call that is passed on needs no answer from the
        // verdict.
        EXPECT_EQ (LinuxAtspiGuard::judge (c.target, c.call).kind, Kind::pass);
    }
}
