#pragma once

// What the X server holds about a window, read over a connection of the test's
// own. Include after GoogleTest and the framework: Xlib's macros (None, Bool,
// Status ...) would break their headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ostream>

namespace veltrane::test
{

/** The minimum and maximum size of a window's WM_NORMAL_HINTS. */
struct SizeLimits
{
    bool hasMinAndMax = false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;

    bool operator== (const SizeLimits& o) const
    {
        return hasMinAndMax == o.hasMinAndMax && minWidth == o.minWidth && minHeight == o.minHeight &&
               maxWidth == o.maxWidth && maxHeight == o.maxHeight;
    }
};

inline void PrintTo (const SizeLimits& h, std::ostream* os)
{
    *os << (h.hasMinAndMax ? "" : "(no min/max flags) ") << "min " << h.minWidth << "x" << h.minHeight
        << ", max " << h.maxWidth << "x" << h.maxHeight;
}

/** WM_NORMAL_HINTS's limits as the X server holds them; all zero when the
    display cannot be opened or the window has no hints. */
inline SizeLimits readSizeLimits (::Window window)
{
    SizeLimits result;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return result;

    XSizeHints hints{};
    long supplied = 0;

    if (XGetWMNormalHints (display, window, &hints, &supplied) != 0)
        result = {(hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize), hints.min_width,
                  hints.min_height, hints.max_width, hints.max_height};

    XCloseDisplay (display);
    return result;
}

} // namespace veltrane::test
