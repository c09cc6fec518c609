#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane
{

class LinuxAtkTree;

/** Checks every call a client sends the program over the accessibility bus
    before atk-bridge sees it.

    Any process of the user can call the program there, and some calls that
    atk-bridge takes end the program (an assertion on an enum it does not
    know, a Socket.Embedded that rewires the Component interface of every
    object), go unanswered (Application.GetLocale, Collection calls with an
    unknown tree kind) or make it print GLib criticals without end (calls on
    interfaces an object lacks). A libdbus filter on the bridge's connection
    answers those itself, with a D-Bus error or the reply the bridge would
    have owed, and lets every other call through. It also answers
    Application.GetApplicationBusAddress with no address, as the bridge does
    when it cannot serve one: the bridge's private socket would take any
    number of connections that this filter could not see. */
class LinuxAtspiGuard final
{
public:
    /** Filters the bridge's connection to the accessibility bus; the tree tells
        which object a path names. */
    explicit LinuxAtspiGuard (LinuxAtkTree&);
    ~LinuxAtspiGuard();

    /** False when the bridge's connection could not be found. */
    bool isWatching() const noexcept { return connection != nullptr; }

    //==============================================================================
    // The rules, apart from D-Bus; public for the tests.

    /** What the object a call is sent to is, and which interfaces it has. */
    struct Target
    {
        bool exists = false, isApplication = false, hasAction = false, hasText = false;

        /** Whether the object a call names first (Collection's current object) is
            this one or lies under it. */
        bool holdsNamedObject = false, namedObjectIsThis = false;

        /** A link's: its address. */
        bool hasHyperlink = false;
    };

    /** A call's interface, member, signature and its top-level arguments:
        numbers for integer and boolean types, text for strings and paths. */
    struct Call
    {
        std::string interfaceName, member, signature;
        std::vector<std::int64_t> numbers;
        std::vector<std::string> texts;
    };

    struct Verdict
    {
        enum class Kind
        {
            pass,       // atk-bridge answers it
            error,      // answered with errorName
            emptyReply, // answered with no arguments
            text,       // answered with one string, replyText
            locale,     // answered with the locale of category localeCategory
            extents     // answered with the text's extents over [rangeStart, rangeEnd)
        };

        Kind kind = Kind::pass;
        std::string errorName, replyText;
        int localeCategory = 0;
        int rangeStart = 0, rangeEnd = 0, coordType = 0;
    };

    static Verdict judge (const Target&, const Call&);

private:
    void* connection = nullptr;
    LinuxAtkTree& tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxAtspiGuard)
};

} // namespace veltrane
