#include "LinuxX11.h"

#include "LinuxWindowIdentity.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "VeltraneIcons.inc"

namespace veltrane
{

namespace
{
void setUtf8Property (::Display* display, ::Window window, const char* property, const juce::String& text)
{
    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    XChangeProperty (display, window, XInternAtom (display, property, False), utf8, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (text.toRawUTF8()),
                     (int) text.getNumBytesAsUTF8());
}

/** STRING when the text fits Latin-1, COMPOUND_TEXT otherwise: the types the
    ICCCM allows for WM_NAME, WM_ICON_NAME and WM_CLIENT_MACHINE. */
template <typename Setter>
void setIcccmText (::Display* display, ::Window window, const juce::String& text, Setter setter)
{
    char* strings[] = {const_cast<char*> (text.toRawUTF8())};
    XTextProperty property{};

    if (Xutf8TextListToTextProperty (display, strings, 1, XStdICCTextStyle, &property) >= Success)
    {
        setter (display, window, &property);
        XFree (property.value);
    }
}

juce::String hostName()
{
    char name[HOST_NAME_MAX + 1] = {};

    if (gethostname (name, sizeof (name) - 1) != 0)
        return {};

    return juce::String::fromUTF8 (name);
}

/** _NET_WM_ICON's layout: per icon its width, height and then its pixels as
    non-premultiplied ARGB, row by row, each in a long as Xlib wants format 32. */
std::vector<unsigned long> netWmIconData (const juce::Array<juce::Image>& icons)
{
    std::vector<unsigned long> data;

    for (const auto& icon : icons)
    {
        data.push_back ((unsigned long) icon.getWidth());
        data.push_back ((unsigned long) icon.getHeight());

        for (int y = 0; y < icon.getHeight(); ++y)
            for (int x = 0; x < icon.getWidth(); ++x)
                data.push_back ((unsigned long) icon.getPixelAt (x, y).getARGB());
    }

    return data;
}
} // namespace

// Docks and task bars scale down from 128 px. The 256 px icon alone would be
// three quarters of a 350 KB property that the window manager reads while the
// window opens; with it, a slow (sanitizer) build's first right click could go
// unanswered.
constexpr int largestWindowIcon = 128;

juce::Array<juce::Image> LinuxWindowIdentity::programIcons()
{
    juce::Array<juce::Image> icons;

    for (const auto& embedded : embeddedIcons)
    {
        auto image = juce::ImageFileFormat::loadFrom (embedded.data, embedded.size);

        if (image.isValid() && image.getWidth() <= largestWindowIcon)
            icons.add (image.convertedToFormat (juce::Image::ARGB));
    }

    std::sort (icons.begin(), icons.end(),
               [] (const juce::Image& a, const juce::Image& b) { return a.getWidth() < b.getWidth(); });
    return icons;
}

void LinuxWindowIdentity::apply (juce::Component& window, const juce::String& name)
{
    auto* display = x11::frameworkDisplay();
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return;

    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto icon = netWmIconData (programIcons());
    const auto machine = hostName();

    juce::XWindowSystemUtilities::ScopedXLock lock;

    setIcccmText (display, handle, name, XSetWMName);
    setIcccmText (display, handle, name, XSetWMIconName);
    setUtf8Property (display, handle, "_NET_WM_NAME", name);
    setUtf8Property (display, handle, "_NET_WM_ICON_NAME", name);

    if (machine.isNotEmpty())
        setIcccmText (display, handle, machine, XSetWMClientMachine);

    if (!icon.empty())
        XChangeProperty (display, handle, XInternAtom (display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (icon.data()),
                         (int) icon.size());

    XFlush (display);
}

} // namespace veltrane
