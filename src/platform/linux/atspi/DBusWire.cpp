// The D-Bus wire format, little-endian out, either order in: only as much of
// it as the accessibility bus's question needs.
#include "DBusWire.h"

#include <cctype>
#include <cstring>

namespace veltrane
{

namespace
{
constexpr std::uint8_t methodCallType = 1;
constexpr std::uint8_t noAutoStartFlag = 0x2;
constexpr std::size_t fixedHeaderSize = 16;
constexpr std::size_t maximumMessageSize = 1 << 20; // far above any reply asked for here

// Rounds up to the next multiple of alignment: 13 with alignment 8 gives 16, and 16 stays 16.
std::size_t padded (std::size_t offset, std::size_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

/** Writes D-Bus's little-endian wire format; alignment is from the message's start. */
class Writer
{
public:
    void align (std::size_t alignment) { bytes.resize (padded (bytes.size(), alignment), '\0'); }
    void byte (std::uint8_t value) { bytes.push_back ((char) value); }

    void uint32 (std::uint32_t value)
    {
        align (4);
        for (int shift = 0; shift < 32; shift += 8)
            byte ((std::uint8_t) (value >> shift));
    }

    // The length leaves out the closing nul: "ab" is written as 2, 0, 0, 0, 'a', 'b', 0.
    void string (const std::string& value)
    {
        uint32 ((std::uint32_t) value.size());
        bytes += value;
        byte (0);
    }

    // A signature's length is a single byte, so unlike a string it needs no alignment and can hold
    // at most 255 characters.
    void signature (const std::string& value)
    {
        byte ((std::uint8_t) value.size());
        bytes += value;
        byte (0);
    }

    // Overwrites a number whose value is known only later; its four bytes must already have been
    // written.
    void patch (std::size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + (size_t) i] = (char) (std::uint8_t) (value >> (8 * i));
    }

    std::string bytes;
};

/** Reads D-Bus's wire format in either byte order; every read is bounds-checked. */
class Reader
{
public:
    Reader (const std::uint8_t* d, std::size_t s, bool little)
        : data (d)
        , size (s)
        , littleEndian (little)
    {
    }

    bool align (std::size_t alignment)
    {
        offset = padded (offset, alignment);
        return offset <= size;
    }

    std::optional<std::uint8_t> byte()
    {
        if (offset >= size)
            return std::nullopt;
        return data[offset++];
    }

    std::optional<std::uint32_t> uint32()
    {
        // The alignment test comes first: size - offset is unsigned and would wrap if padding had
        // carried offset past the end.
        if (!align (4) || size - offset < 4)
            return std::nullopt;

        std::uint32_t value = 0;
        // The first byte is the lowest in little-endian and the highest in big-endian order: 1, 0,
        // 0, 0 reads as 1 or as 0x01000000.
        for (int i = 0; i < 4; ++i)
            value |= (std::uint32_t) data[offset + (size_t) i] << (littleEndian ? 8 * i : 24 - 8 * i);

        offset += 4;
        return value;
    }

    std::optional<std::string> text (std::size_t length)
    {
        // The text and its terminating nul.
        if (size - offset < length + 1 || data[offset + length] != 0)
            return std::nullopt;

        std::string value (reinterpret_cast<const char*> (data + offset), length);
        offset += length + 1;
        return value;
    }

    std::optional<std::string> string()
    {
        const auto length = uint32();
        return length ? text (*length) : std::nullopt;
    }

    std::optional<std::string> signature()
    {
        const auto length = byte();
        return length ? text (*length) : std::nullopt;
    }

    std::size_t offset = 0;

private:
    const std::uint8_t* data;
    std::size_t size;
    bool littleEndian;
};

/** Header field codes and the one type each has. */
struct HeaderField
{
    std::uint8_t code;
    char type;
};
constexpr HeaderField pathField{1, 'o'};
constexpr HeaderField interfaceField{2, 's'};
constexpr HeaderField memberField{3, 's'};
constexpr HeaderField destinationField{6, 's'};
constexpr HeaderField signatureField{8, 'g'};

// A header field is a struct of a code and a variant, hence the 8-byte start and the one-letter
// signature before the value. Code and signature fill four bytes, so a string's length follows
// without padding.
void writeField (Writer& writer, HeaderField field, const std::string& value)
{
    writer.align (8);
    writer.byte (field.code);
    writer.signature (std::string (1, field.type));

    if (field.type == 'g')
        writer.signature (value);
    else
        writer.string (value);
}
} // namespace

//==============================================================================
std::string DBusWire::methodCall (std::uint32_t serial, const std::string& destination,
                                  const std::string& path, const std::string& interfaceName,
                                  const std::string& member, const std::vector<std::string>& stringArguments,
                                  bool autoStart)
{
    // Built apart because the header states its length. Alignment counted from the body's own
    // start still holds in the message, since the body is appended at a multiple of 8.
    Writer body;
    for (const auto& argument : stringArguments)
        body.string (argument);

    Writer message;
    message.byte ('l');
    message.byte (methodCallType);
    message.byte (autoStart ? 0 : noAutoStartFlag);
    message.byte (1); // protocol version
    message.uint32 ((std::uint32_t) body.bytes.size());
    message.uint32 (serial);
    message.uint32 (0); // the header fields' length, filled in below

    writeField (message, pathField, path);
    writeField (message, interfaceField, interfaceName);
    writeField (message, memberField, member);
    writeField (message, destinationField, destination);

    // One letter per argument, so two arguments give "ss"; a call without a body carries no
    // signature field.
    if (!stringArguments.empty())
        writeField (message, signatureField, std::string (stringArguments.size(), 's'));

    // Done before the padding below, because the stated length covers the fields but not the gap
    // ahead of the body.
    message.patch (12, (std::uint32_t) (message.bytes.size() - fixedHeaderSize));
    message.align (8);
    message.bytes += body.bytes;
    return message.bytes;
}

// Tells three cases apart: nullopt for bytes that cannot start an acceptable message, 0 when more
// bytes are needed, otherwise the length of the first message, which may be less than size.
std::optional<std::size_t> DBusWire::messageLength (const std::uint8_t* data, std::size_t size)
{
    if (size < fixedHeaderSize)
        return 0;

    if ((data[0] != 'l' && data[0] != 'B') || data[3] != 1)
        return std::nullopt;

    Reader reader (data, fixedHeaderSize, data[0] == 'l');
    reader.offset = 4;
    const auto bodyLength = reader.uint32();
    reader.uint32(); // serial
    const auto fieldsLength = reader.uint32();

    // Checked before waiting for the rest, so an oversized claim is refused as soon as the 16
    // header bytes are in.
    if (!bodyLength || !fieldsLength || *bodyLength > maximumMessageSize ||
        *fieldsLength > maximumMessageSize)
        return std::nullopt;

    // With 53 bytes of fields and 8 of body, 16 + 53 = 69 is padded to 72 and the total is 80. The
    // padding counts even when the body is empty.
    const auto total = padded (fixedHeaderSize + *fieldsLength, 8) + *bodyLength;
    return size >= total ? total : 0;
}

// Reads the first message in data and ignores bytes after it. Incomplete and malformed input both
// give nullopt here; only messageLength tells them apart.
std::optional<DBusWire::Reply> DBusWire::parseMessage (const std::uint8_t* data, std::size_t size)
{
    const auto length = messageLength (data, size);

    if (!length || *length == 0)
        return std::nullopt;

    Reader reader (data, *length, data[0] == 'l');
    Reply reply;
    reply.type = data[1];
    reader.offset = 12;
    // The value is certain to be there: messageLength has already read the same four bytes.
    const auto fieldsEnd = fixedHeaderSize + *reader.uint32();

    for (;;)
    {
        // Each field starts on 8 bytes; the last need not end there.
        if (!reader.align (8))
            return std::nullopt;

        if (reader.offset >= fieldsEnd)
            break;

        const auto code = reader.byte();
        const auto type = reader.signature();

        if (!code || !type || type->size() != 1)
            return std::nullopt;

        // Values of fields that are not kept are read too, since the next field's start is known
        // only after passing them. A type outside these cases has no known length here, so parsing
        // stops.
        switch ((*type)[0])
        {
        case 'u':
        case 'h':
        {
            const auto value = reader.uint32();
            if (!value)
                return std::nullopt;
            if (*code == 5) // the serial this replies to
                reply.replySerial = *value;
            break;
        }
        case 's':
        case 'o':
            if (!reader.string())
                return std::nullopt;
            break;
        case 'g':
        {
            const auto value = reader.signature();
            if (!value)
                return std::nullopt;
            if (*code == signatureField.code)
                reply.signature = *value;
            break;
        }
        default:
            return std::nullopt;
        }

        // The reader is bounded by the message, not by the fields, so a value could have run on
        // into the body.
        if (reader.offset > fieldsEnd)
            return std::nullopt;
    }

    reader.offset = padded (fieldsEnd, 8);

    // Only a lone variant is decoded. A boolean one is 1, 'b', 0, a padding byte, then a four-byte
    // 0 or 1; with another type or value the reply is still returned, with variantBoolean left
    // unset.
    if (reply.signature == "v")
    {
        const auto type = reader.signature();

        if (type && *type == "b")
            if (const auto value = reader.uint32(); value && *value <= 1)
                reply.variantBoolean = *value == 1;
    }

    return reply;
}

// For example, "unix:path=/tmp/a%20b" gives "/tmp/a b" with abstract false. The abstract argument
// is written only on success.
std::optional<std::string> DBusWire::unixSocketPath (const std::string& busAddress, bool& abstract)
{
    // Addresses are tried in order, separated by semicolons; the first unix one is taken.
    std::size_t start = 0;

    while (start <= busAddress.size())
    {
        auto end = busAddress.find (';', start);
        if (end == std::string::npos)
            end = busAddress.size();

        const auto entry = busAddress.substr (start, end - start);
        // Advanced before the checks so that continue reaches the next entry; after the last one
        // it lies past the size and ends the loop.
        start = end + 1;

        if (entry.rfind ("unix:", 0) != 0)
            continue;

        std::size_t keyStart = 5;

        while (keyStart < entry.size())
        {
            auto keyEnd = entry.find (',', keyStart);
            if (keyEnd == std::string::npos)
                keyEnd = entry.size();

            const auto pair = entry.substr (keyStart, keyEnd - keyStart);
            keyStart = keyEnd + 1;

            const auto equals = pair.find ('=');
            if (equals == std::string::npos)
                continue;

            // Other keys are skipped, and a unix entry with neither of these two falls through to
            // the next address.
            const auto key = pair.substr (0, equals);
            if (key != "path" && key != "abstract")
                continue;

            // Values escape bytes as %XX.
            std::string value;
            const auto raw = pair.substr (equals + 1);

            for (std::size_t i = 0; i < raw.size(); ++i)
            {
                if (raw[i] != '%')
                {
                    value += raw[i];
                    continue;
                }

                // Both digits must be present, so a value ending in "%4" fails. That ends the
                // whole search instead of moving to the next address.
                if (i + 2 >= raw.size() || !std::isxdigit ((unsigned char) raw[i + 1]) ||
                    !std::isxdigit ((unsigned char) raw[i + 2]))
                    return std::nullopt;

                value += (char) std::strtol (raw.substr (i + 1, 2).c_str(), nullptr, 16);
                // Skips the two digits; the loop's own step passes the percent sign.
                i += 2;
            }

            if (value.empty())
                return std::nullopt;

            abstract = key == "abstract";
            return value;
        }
    }

    return std::nullopt;
}

} // namespace veltrane
