/*
 * Tries standard output, then the parent's console, then a message box. A usable standard output
 * is final: if the write fails there, the result is 1 and nothing else is tried. Both console and
 * redirected output go through one helper, which picks the encoding by the kind of handle.
 */
#include "WindowsConsole.h"

#include <windows.h>

namespace veltrane
{

namespace
{
bool isUsable (HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType (handle) != FILE_TYPE_UNKNOWN;
}

bool writeTo (HANDLE handle, const juce::String& text)
{
    DWORD mode = 0;

    // This succeeds only for a console, so a pipe or file gets the UTF-8 bytes below.
    if (GetConsoleMode (handle, &mode))
    {
        // A console shows UTF-16 as it is, whatever its code page.
        const auto* wide = text.toWideCharPointer();
        const auto length = (DWORD) wcslen (wide);
        DWORD written = 0;
        return WriteConsoleW (handle, wide, length, &written, nullptr) && written == length;
    }

    const auto* bytes = text.toRawUTF8();
    const auto length = (DWORD) strlen (bytes);
    DWORD written = 0;
    return WriteFile (handle, bytes, length, &written, nullptr) && written == length;
}
} // namespace

int WindowsConsole::show (const juce::String& reply)
{
    if (const auto output = GetStdHandle (STD_OUTPUT_HANDLE); isUsable (output))
        return writeTo (output, reply) ? 0 : 1;

    if (AttachConsole (ATTACH_PARENT_PROCESS))
    {
        // Opened by name, as the standard handles need not refer to the console just attached.
        // Read access is for GetConsoleMode, which fails without it.
        const auto console =
            CreateFileW (L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);

        if (isUsable (console))
        {
            // The shell has printed its prompt already: start on a line of our own.
            const auto written = writeTo (console, "\n" + reply);
            CloseHandle (console);
            FreeConsole();
            return written ? 0 : 1;
        }

        FreeConsole();
    }

    MessageBoxW (nullptr, reply.trimEnd().toWideCharPointer(), L"Veltrane", MB_OK | MB_ICONINFORMATION);
    return 0;
}

} // namespace veltrane
