// The few D-Bus messages with which the program asks the session bus whether
// a screen reader's bus is on, and how it reads the answers, good and bad.

#include "platform/linux/atspi/DBusWire.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using veltrane::DBusWire;

// Copies by the string's length and not up to a nul, which matters because the messages are full
// of zero bytes.
std::vector<std::uint8_t> bytesOf (const std::string& s)
{
    return {s.begin(), s.end()};
}

// Replies as dbus-daemon 1.14 sent them to the program's two questions: IsEnabled
// true (to serial 2) and ScreenReaderEnabled false (to serial 3).
const std::string isEnabledReply ("l\2\1\1\10\0\0\0\10\0\0\0-\0\0\0\6\1s\0\4\0\0\0:1.3\0\0\0\0\10\1g\0\1v\0\0"
                                  "\5\1u\0\2\0\0\0\7\1s\0\4\0\0\0:1.1\0\0\0\0\1b\0\0\1\0\0\0",
                                  72);
// The length of 72 is given because the literal would otherwise end at its first zero byte. It is
// made up of 16 fixed bytes, 45 bytes of header fields (the '-' is 45), 3 of padding up to offset
// 64, and a body of 8. The escapes are octal, at most three digits, so "\1b" is a 1 and then the
// letter b.
const std::string
    screenReaderReply ("l\2\1\1\10\0\0\0\11\0\0\0-\0\0\0\6\1s\0\4\0\0\0:1.3\0\0\0\0\10\1g\0\1v\0\0"
                       "\5\1u\0\3\0\0\0\7\1s\0\4\0\0\0:1.1\0\0\0\0\1b\0\0\0\0\0\0",
                       72);
} // namespace

TEST (DBusWireTest, RepliesAsTheBusSendsThemAreRead)
{
    const struct
    {
        const std::string& bytes;
        std::uint32_t replySerial;
        bool value;
    } cases[] = {{isEnabledReply, 2, true}, {screenReaderReply, 3, false}};

    for (const auto& c : cases)
    {
        const auto bytes = bytesOf (c.bytes);
        // The buffer holds exactly one message, so its length must come out as the whole buffer,
        // with the padding between header and body counted in.
        EXPECT_EQ (DBusWire::messageLength (bytes.data(), bytes.size()), bytes.size());

        const auto reply = DBusWire::parseMessage (bytes.data(), bytes.size());
        ASSERT_TRUE (reply.has_value());
        // Type 2 is a method return in the D-Bus protocol.
        EXPECT_EQ (reply->type, 2);
        EXPECT_EQ (reply->replySerial, c.replySerial);
        EXPECT_EQ (reply->signature, "v");
        // The signature says only "v"; that the variant holds a boolean is written in the body
        // itself. Comparing with a filled optional keeps a false answer apart from no answer.
        EXPECT_EQ (reply->variantBoolean, std::optional<bool> (c.value));
    }
}

TEST (DBusWireTest, AMethodCallReadsBackAsItWasWritten)
{
    for (const bool autoStart : {true, false})
    {
        const auto call = bytesOf (DBusWire::methodCall (7, "org.a11y.Bus", "/org/a11y/bus",
                                                         "org.freedesktop.DBus.Properties", "Get",
                                                         {"org.a11y.Status", "IsEnabled"}, autoStart));

        EXPECT_EQ (call[0], 'l');
        EXPECT_EQ (call[1], 1); // a method call
        // Bit 2 of the flags byte is D-Bus's NO_AUTO_START, so it is set when autoStart is false.
        EXPECT_EQ (call[2], autoStart ? 0 : 2);
        EXPECT_EQ (DBusWire::messageLength (call.data(), call.size()), call.size());

        const auto parsed = DBusWire::parseMessage (call.data(), call.size());
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parsed->signature, "ss");

        // The body: both strings, 4-aligned, nul-terminated, at the end.
        const std::string tail (call.end() - 34, call.end());
        // The 34 bytes are 4 + 15 + 1 for the first string and 4 + 9 + 1 for the second (octal 17
        // and 11 are 15 and 9). The first ends at 20, already a multiple of 4, so no padding comes
        // between them.
        EXPECT_EQ (tail, std::string ("\17\0\0\0org.a11y.Status\0\11\0\0\0IsEnabled\0", 34));
    }

    // Without arguments, no signature and no body.
    const auto hello = bytesOf (DBusWire::methodCall (1, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "Hello", {}, true));
    // A header is padded to 8 bytes even when no body follows, so the padding is part of the
    // message.
    EXPECT_EQ (hello.size() % 8, 0u);
    EXPECT_EQ (DBusWire::parseMessage (hello.data(), hello.size())->signature, "");
}

TEST (DBusWireTest, TruncatedAndCorruptedRepliesAreNeverReadPastTheirEnd)
{
    const auto good = bytesOf (isEnabledReply);

    // Every prefix: "more needed", never a message.
    for (std::size_t size = 0; size < good.size(); ++size)
    {
        // An optional holding 0 means that more bytes are needed, while an empty one means that
        // the bytes can never become a message. A reader that mixed them up would give up on a
        // reply arriving in pieces.
        EXPECT_EQ (DBusWire::messageLength (good.data(), size), std::optional<std::size_t> (0)) << size;
        EXPECT_FALSE (DBusWire::parseMessage (good.data(), size).has_value()) << size;
    }

    // (offset, byte, what the change breaks): each is refused.
    const struct
    {
        // Offsets into isEnabledReply. Bytes 7 and 15 are the top bytes of little-endian lengths,
        // so 0x7f turns the body's 8 into 0x7f000008. Offsets 17 to 28 lie in the first header
        // field: its signature's length and letter, the length of its string, and the nul after
        // ":1.3".
        std::size_t offset;
        std::uint8_t value;
        const char* what;
    } refused[] = {
        {0, 'x', "byte order"},      {3, 2, "protocol version"},     {7, 0x7f, "body length"},
        {15, 0x7f, "fields length"}, {17, 2, "field type length"},   {18, 'a', "field type"},
        {20, 0xff, "string length"}, {28, 'x', "string terminator"},
    };

    for (const auto& r : refused)
    {
        auto bad = good;
        bad[r.offset] = r.value;
        const auto length = DBusWire::messageLength (bad.data(), bad.size());
        const auto parsed = DBusWire::parseMessage (bad.data(), bad.size());
        // Either function may be the one to refuse, since some damage shows in the fixed header
        // and some only once the fields are read.
        EXPECT_TRUE (!length.has_value() || *length == 0 || !parsed.has_value()) << r.what;
    }

    // Any single byte changed: read or refused, within bounds (the sanitizer build checks the bounds).
    for (std::size_t offset = 0; offset < good.size(); ++offset)
    {
        // Some of these values equal the byte they replace, which leaves the reply intact, so no
        // outcome is demanded.
        for (const std::uint8_t value : {0x00, 0x01, 0x7f, 0xff})
        {
            auto bad = good;
            bad[offset] = value;
            const auto length = DBusWire::messageLength (bad.data(), bad.size());
            if (length && *length > 0)
            {
                EXPECT_LE (*length, bad.size());
            }
            (void) DBusWire::parseMessage (bad.data(), bad.size());
        }
    }

    // A boolean that is neither 0 nor 1 is no answer.
    auto notBoolean = good;
    // Offset 68 is the low byte of the boolean: the body starts at 64 with the variant's signature
    // (1, 'b', 0) and one byte of padding.
    notBoolean[68] = 2;
    // Tests whether the optional is filled, not the boolean in it: a stored false would fail here.
    EXPECT_FALSE (DBusWire::parseMessage (notBoolean.data(), notBoolean.size())->variantBoolean);
}

TEST (DBusWireTest, BusAddressesGiveTheirSocket)
{
    const struct
    {
        const char* address;
        // Empty where no socket can be had: no unix entry, no path in it, an empty path, or a
        // broken escape. Semicolons separate whole addresses, so the tcp entry is skipped for the
        // next one; commas separate keys, so a comma inside a path arrives as %2c.
        std::optional<std::string> path;
        bool abstract;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000/bus", false},
        {"unix:abstract=/tmp/dbus-XyZ,guid=0123abcd", "/tmp/dbus-XyZ", true},
        {"unix:guid=0123abcd,path=/tmp/a%20b%2c", "/tmp/a b,", false},
        {"tcp:host=localhost,port=1;unix:path=/tmp/second", "/tmp/second", false},
        {"unix:path=", std::nullopt, false},
        {"unix:path=/bad%zz", std::nullopt, false},
        {"unix:path=/cut%2", std::nullopt, false},
        {"unix:guid=1", std::nullopt, false},
        {"tcp:host=localhost", std::nullopt, false},
        {"", std::nullopt, false},
    };

    for (const auto& c : cases)
    {
        bool abstract = false;
        EXPECT_EQ (DBusWire::unixSocketPath (c.address, abstract), c.path) << c.address;
        // Without a path the abstract flag has no meaning, so its value in those rows is not
        // checked.
        if (c.path)
        {
            EXPECT_EQ (abstract, c.abstract) << c.address;
        }
    }
}
