// The XSETTINGS factor on an X server without a window manager, where the
// framework finds no work area: these run under with-xvfb.sh --scale=2 with no
// --wm, xsettingsd announcing the factor, on a 3840 x 2400 screen.
// GoogleTest goes first: Xlib's macros (Bool, None ...) would break its headers.
#include <gtest/gtest.h>

// The framework's X connection, declared behind the switch this header sets.
#include "platform/linux/x11/LinuxX11.h"

#include "platform/linux/x11/LinuxXSettingsScale.h"

#include "ApplicationFixture.h"
#include "X11Probes.h"
#include "platform/linux/x11/LinuxDeviceBounds.h"

#include <X11/Xatom.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace
{
using veltrane::LinuxXSettingsScale;
using veltrane::test::dispatchUntil;

double mainScale()
{
    const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return d != nullptr ? d->scale : 0.0;
}

/** The XSETTINGS property, written over a connection of the test's own as any
    client of the server may write it. */
class SettingsWriter final
{
public:
    SettingsWriter()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        atom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        owner = XGetSelectionOwner (display, XInternAtom (display, "_XSETTINGS_S0", False));
    }

    ~SettingsWriter()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool usable() const { return display != nullptr && owner != 0; }

    void write (const std::vector<std::uint8_t>& bytes, int format = 8)
    {
        const auto items = format == 8 ? (int) bytes.size() : (int) bytes.size() / 4;
        XChangeProperty (display, owner, atom, atom, format, PropModeReplace, bytes.data(), items);
        XSync (display, False);
    }

    /** One settings property laid out as the XSETTINGS protocol has it, in the
        server's least significant byte first order; each setting's serial is
        the property's, so the framework takes every one as changed. */
    struct Setting
    {
        std::uint8_t type; // 0 integer, 1 string, 2 colour
        juce::String name;
        std::vector<std::uint8_t> value;
    };

    std::vector<std::uint8_t> property (const std::vector<Setting>& settings)
    {
        ++serial;
        std::vector<std::uint8_t> out{0, 0, 0, 0};
        put32 (out, serial);
        put32 (out, (std::uint32_t) settings.size());

        for (const auto& s : settings)
        {
            out.push_back (s.type);
            out.push_back (0);
            const auto name = s.name.toStdString();
            put16 (out, (std::uint16_t) name.size());
            out.insert (out.end(), name.begin(), name.end());
            pad (out);
            put32 (out, serial);
            out.insert (out.end(), s.value.begin(), s.value.end());
        }

        return out;
    }

    static std::vector<std::uint8_t> integer (std::uint32_t v)
    {
        std::vector<std::uint8_t> out;
        put32 (out, v);
        return out;
    }

    static std::vector<std::uint8_t> string (const std::string& text)
    {
        std::vector<std::uint8_t> out;
        put32 (out, (std::uint32_t) text.size());
        out.insert (out.end(), text.begin(), text.end());
        pad (out);
        return out;
    }

private:
    static void put16 (std::vector<std::uint8_t>& out, std::uint16_t v)
    {
        out.push_back ((std::uint8_t) v);
        out.push_back ((std::uint8_t) (v >> 8));
    }

    static void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back ((std::uint8_t) (v >> shift));
    }

    static void pad (std::vector<std::uint8_t>& out)
    {
        while (out.size() % 4 != 0)
            out.push_back (0);
    }

    ::Display* display = nullptr;
    Atom atom = 0;
    ::Window owner = 0;
    // Above xsettingsd's own, which counts from 0.
    std::uint32_t serial = 1000;

    JUCE_DECLARE_NON_COPYABLE (SettingsWriter)
};

const auto factorName = juce::XWindowSystem::getWindowScalingFactorSettingName();

TEST (XSettingsScaleServer, GivesTheDisplaysTheFactorTheFrameworkLeavesOut)
{
    veltrane::test::ScopedStandaloneProcess standalone;
    auto* settings = juce::XWindowSystem::getInstance()->getXSettings();
    ASSERT_NE (settings, nullptr) << "no XSETTINGS manager";
    ASSERT_EQ (settings->getSetting (factorName).integerValue, 2);

    // The framework alone: no work area here, so no factor.
    EXPECT_EQ (mainScale(), 1.0);
    EXPECT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea,
               juce::Rectangle<int> (0, 0, 3840, 2400));

    {
        LinuxXSettingsScale scale;
        EXPECT_EQ (mainScale(), 2.0);
        EXPECT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea,
                   juce::Rectangle<int> (0, 0, 1920, 1200));
    }

    // And the framework's own list back when it goes.
    EXPECT_EQ (mainScale(), 1.0);
}

class XSettingsScaleWindowTest : public veltrane::test::ApplicationTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (ApplicationTest::SetUp());
        handle = veltrane::x11::nativeWindowOf (*window);
        ASSERT_TRUE (dispatchUntil ([this] { return window->isShowing(); }, 10000));
    }

    /** The native window's place and size as the X server holds them. */
    juce::Rectangle<int> serverBounds() const
    {
        auto* display = veltrane::x11::frameworkDisplay();
        ::Window root = 0, child = 0;
        int x = 0, y = 0, rootX = 0, rootY = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry (display, handle, &root, &x, &y, &w, &h, &border, &depth);
        XTranslateCoordinates (display, handle, root, 0, 0, &rootX, &rootY, &child);
        return {rootX, rootY, (int) w, (int) h};
    }

    ::Window handle = 0;
};

TEST_F (XSettingsScaleWindowTest, OpensCentredAtTheFactorWithItsLimitsAndExtentsScaled)
{
    EXPECT_EQ (window->getPeer()->getPlatformScaleFactor(), 2.0);
    EXPECT_EQ (window->getBounds().getWidth(), 800);
    ASSERT_TRUE (dispatchUntil ([this] { return serverBounds().getWidth() == 1600; }, 5000));
    // Centred on the 3840 x 2400 screen, in device pixels.
    EXPECT_EQ (serverBounds(), juce::Rectangle<int> (1120, 580, 1600, 1240));
    EXPECT_EQ (veltrane::test::readSizeLimits (handle),
               (veltrane::test::SizeLimits{true, 1600, 1240, 1620, 1300}));

    // What a screen reader is told: a widget's place on the screen, doubled.
    auto* button = panel->getChildComponent (veltrane::test::generateButtonIndex (16));
    ASSERT_NE (button, nullptr);
    const auto inPanel = button->getBoundsInParent();
    const auto panelInWindow = window->getLocalArea (panel, panel->getLocalBounds()).getPosition();
    EXPECT_EQ (veltrane::deviceBoundsOf (*button),
               ((inPanel + panelInWindow) * 2).translated (serverBounds().getX(), serverBounds().getY()));
}

TEST_F (XSettingsScaleWindowTest, FollowsTheSettingAndTakesNothingHostile)
{
    SettingsWriter writer;
    ASSERT_TRUE (writer.usable());
    using S = SettingsWriter::Setting;
    const auto factor = [] (std::uint32_t v) { return S{0, factorName, SettingsWriter::integer (v)}; };

    // Each property as written, and the scale the displays then have; each
    // value the unit refuses is followed by one it takes, so that a refusal
    // is seen to be one and not a setting not yet read.
    struct Step
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int format;
        double scale;
    };

    const std::vector<Step> steps = {
        {"3", writer.property ({factor (3)}), 8, 3.0},
        {"0", writer.property ({factor (0)}), 8, 1.0},
        {"2 again", writer.property ({factor (2)}), 8, 2.0},
        {"negative", writer.property ({factor ((std::uint32_t) -2)}), 8, 1.0},
        {"3 again", writer.property ({factor (3)}), 8, 3.0},
        {"huge", writer.property ({factor (1000)}), 8, 1.0},
        {"2 once more", writer.property ({factor (2)}), 8, 2.0},
        {"the largest 32-bit value", writer.property ({factor ((std::uint32_t) INT_MAX)}), 8, 1.0},
        {"3 once more", writer.property ({factor (3)}), 8, 3.0},
        {"a string", writer.property ({S{1, factorName, SettingsWriter::string ("2")}}), 8, 1.0},
        {"2 after the string", writer.property ({factor (2)}), 8, 2.0},
        {"a colour", writer.property ({S{2, factorName, {255, 255, 0, 0, 0, 0, 255, 255}}}), 8, 1.0},
        {"3 after the colour", writer.property ({factor (3)}), 8, 3.0},
    };

    for (const auto& step : steps)
    {
        writer.write (step.bytes, step.format);
        EXPECT_TRUE (dispatchUntil ([&] { return juce::approximatelyEqual (mainScale(), step.scale); }, 5000))
            << step.what << ": the displays' scale is " << mainScale() << ", not " << step.scale;
    }

    // Malformed: the value cut off, a name running past the end, words instead
    // of bytes. None ends the program; what the framework keeps of each, the
    // factor or none, is checked as for any value.
    auto cut = writer.property ({factor (2)});
    cut.resize (cut.size() - 4);
    writer.write (cut);
    EXPECT_TRUE (dispatchUntil ([] { return juce::approximatelyEqual (mainScale(), 1.0); }, 5000))
        << "a value cut off: the displays' scale is " << mainScale();

    auto longName = writer.property ({factor (2)});
    longName[15] = 0xff; // the name's length, high byte
    writer.write (longName);
    writer.write (writer.property ({S{0, "Xft/DPI", SettingsWriter::integer (96 * 1024)}}), 32);
    writer.write (writer.property ({factor (2)}));
    EXPECT_TRUE (dispatchUntil ([] { return juce::approximatelyEqual (mainScale(), 2.0); }, 5000))
        << "after malformed properties: the displays' scale is " << mainScale();
}

/** Returns once the framework has handled every event the server has sent it so far. */
void handleEverythingSent()
{
    auto* display = veltrane::x11::frameworkDisplay();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }
    EXPECT_TRUE (dispatchUntil (
        [display]
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            return XEventsQueued (display, QueuedAfterReading) == 0;
        },
        5000));
    // And what handling them posted.
    dispatchUntil ([] { return false; }, 50);
}

TEST_F (XSettingsScaleWindowTest, APropertyShorterThanItsHeaderIsNotReadAndFreezesNothing)
{
    SettingsWriter writer;
    ASSERT_TRUE (writer.usable());
    const auto factor = [] (std::uint32_t v) {
        return SettingsWriter::Setting{0, factorName, SettingsWriter::integer (v)};
    };

    writer.write (writer.property ({factor (3)}));
    ASSERT_TRUE (dispatchUntil ([] { return juce::approximatelyEqual (mainScale(), 3.0); }, 5000));

    // Cut short of its 12-byte header: one byte, then the byte order, padding
    // and the largest serial, which read as the header's would make every
    // later setting look old. Each is followed by a setting of the usual kind.
    const std::vector<std::vector<std::uint8_t>> cutShort = {{0}, {0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}};
    std::uint32_t next = 2;

    for (const auto& bytes : cutShort)
    {
        SCOPED_TRACE (bytes.size());
        writer.write (bytes);
        // The framework reads the property when told of its change: let it read this one.
        handleEverythingSent();
        writer.write (writer.property ({factor (next)}));
        EXPECT_TRUE (
            dispatchUntil ([&] { return juce::approximatelyEqual (mainScale(), (double) next); }, 5000))
            << "the setting after it was not taken: the displays' scale is " << mainScale();
        next = 5 - next;
    }
}

} // namespace
