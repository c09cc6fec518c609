#include "WindowsSizeLimits.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <utility>

namespace veltrane
{

namespace
{
constexpr UINT_PTR subclassId = 0x5645; // any number that is ours alone on this window

LRESULT CALLBACK limitsProc (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* limits = reinterpret_cast<WindowsSizeLimits*> (data);

    if (message == WM_WINDOWPOSCHANGING || message == WM_SIZING)
    {
        const auto limited =
            message == WM_WINDOWPOSCHANGING && limits->limit (reinterpret_cast<void*> (lParam));
        const auto result = limits->withoutPeerConstrainer (
            [&] { return (juce::pointer_sized_int) DefSubclassProc (hwnd, message, wParam, lParam); });

        // A size cut down that a window manager has already given the window:
        // Wine then leaves the X window as it is.
        if (limited)
            limits->sizeRefused();

        return result;
    }

    const auto result = DefSubclassProc (hwnd, message, wParam, lParam);

    if (message == WM_GETMINMAXINFO)
        limits->fill (reinterpret_cast<void*> (lParam));
    else if (message == WM_SIZE && wParam == SIZE_MAXIMIZED)
        limits->maximised();

    return result;
}
} // namespace

WindowsSizeLimits::WindowsSizeLimits (juce::ResizableWindow& w)
    : ComponentMovementWatcher (&w)
    , window (w)
{
    attach();
}

WindowsSizeLimits::~WindowsSizeLimits()
{
    stopTimer();
    detach();
}

void WindowsSizeLimits::componentPeerChanged()
{
    detach();
    attach();
}

void WindowsSizeLimits::attach()
{
    if (auto* peer = window.getPeer())
    {
        const auto hwnd = (HWND) peer->getNativeHandle();

        if (hwnd != nullptr && SetWindowSubclass (hwnd, limitsProc, subclassId, (DWORD_PTR) this))
        {
            attachedTo = hwnd;
            SetWindowLongPtrW (hwnd, GWL_STYLE,
                               GetWindowLongPtrW (hwnd, GWL_STYLE) & ~(LONG_PTR) WS_MAXIMIZEBOX);
            // Windows and Wine ask again when the frame changes; this makes them ask now.
            SetWindowPos (hwnd, nullptr, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
    }
}

void WindowsSizeLimits::componentMovedOrResized (bool, bool wasResized)
{
    // Once the user lets go of the frame: a window manager resizes as it likes meanwhile.
    if (wasResized)
        startTimer (200);
}

void WindowsSizeLimits::maximised()
{
    startTimer (200);
}

void WindowsSizeLimits::sizeRefused()
{
    refused = true;
    startTimer (200);
}

void WindowsSizeLimits::timerCallback()
{
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return;

    stopTimer();
    const auto hwnd = (HWND) attachedTo;

    if (hwnd == nullptr || IsIconic (hwnd))
        return;

    // Maximised by a window manager all the same (the maximise box is off): back to the size it had.
    if (IsZoomed (hwnd))
    {
        ShowWindow (hwnd, SW_RESTORE);
        return;
    }

    if (!std::exchange (refused, false))
        return;

    // The size it keeps, and a pixel less first, so that the size is news to
    // Wine and goes to the window manager.
    RECT outer{};

    if (GetWindowRect (hwnd, &outer))
    {
        const auto flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        SetWindowPos (hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - 1, flags);
        SetWindowPos (hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, flags);
    }
}

void WindowsSizeLimits::detach()
{
    if (attachedTo != nullptr && IsWindow ((HWND) attachedTo))
        RemoveWindowSubclass ((HWND) attachedTo, limitsProc, subclassId);

    attachedTo = nullptr;
}

juce::pointer_sized_int
WindowsSizeLimits::withoutPeerConstrainer (const std::function<juce::pointer_sized_int()>& function)
{
    // The peer holds the native window's outer size, frame and all, to limits
    // meant for its content (handlePositionChanging, handleSizeConstraining);
    // the window sets its constrainer again on every move.
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return function();

    peer->setConstrainer (nullptr);
    const auto result = function();

    if (auto* now = window.getPeer(); now == peer)
        peer->setConstrainer (window.getConstrainer());

    return result;
}

bool WindowsSizeLimits::limit (void* windowPos) const
{
    auto& position = *static_cast<WINDOWPOS*> (windowPos);
    const auto frame = frameAndScale();

    if (!frame || (position.flags & SWP_NOSIZE) != 0 || IsZoomed ((HWND) attachedTo) ||
        IsIconic ((HWND) attachedTo))
        return false;

    auto* constrainer = window.getConstrainer();
    const auto limitedSize = [&frame] (int outer, int frameSize, int minimum, int maximum)
    {
        const auto logical = juce::roundToInt ((outer - frameSize) / frame->scale);
        return juce::roundToInt (juce::jlimit (minimum, maximum, logical) * frame->scale) + frameSize;
    };
    const auto width = limitedSize (position.cx, frame->width, constrainer->getMinimumWidth(),
                                    constrainer->getMaximumWidth());
    const auto height = limitedSize (position.cy, frame->height, constrainer->getMinimumHeight(),
                                     constrainer->getMaximumHeight());

    // Within a pixel is a rounding of the scale, not a size to refuse.
    if (std::abs (width - position.cx) <= 1 && std::abs (height - position.cy) <= 1)
        return false;

    position.cx = width;
    position.cy = height;
    return true;
}

std::optional<WindowsSizeLimits::Frame> WindowsSizeLimits::frameAndScale() const
{
    auto* peer = window.getPeer();
    RECT outer{}, inner{};

    if (peer == nullptr || window.getConstrainer() == nullptr || attachedTo == nullptr ||
        !GetWindowRect ((HWND) attachedTo, &outer) || !GetClientRect ((HWND) attachedTo, &inner))
        return std::nullopt;

    // The frame Windows draws round the client area, in device pixels; the
    // limits are the window's own, in its logical pixels.
    return Frame{(int) ((outer.right - outer.left) - (inner.right - inner.left)),
                 (int) ((outer.bottom - outer.top) - (inner.bottom - inner.top)),
                 peer->getPlatformScaleFactor() * (double) window.getDesktopScaleFactor()};
}

void WindowsSizeLimits::fill (void* minMaxInfo) const
{
    const auto frame = frameAndScale();

    if (!frame)
        return;

    auto* constrainer = window.getConstrainer();
    const auto device = [&frame] (int logical) { return (LONG) juce::roundToInt (logical * frame->scale); };

    auto& info = *static_cast<MINMAXINFO*> (minMaxInfo);
    info.ptMinTrackSize = {device (constrainer->getMinimumWidth()) + frame->width,
                           device (constrainer->getMinimumHeight()) + frame->height};
    info.ptMaxTrackSize = {device (constrainer->getMaximumWidth()) + frame->width,
                           device (constrainer->getMaximumHeight()) + frame->height};
    // Maximised, the window grows only as far as it may.
    info.ptMaxSize = info.ptMaxTrackSize;
}

} // namespace veltrane
