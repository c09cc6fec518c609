#pragma once

namespace veltrane::LinuxSharedImages
{

/** The framework makes the MIT-SHM segments of its window images (XBitmapImage,
    and the one it tries MIT-SHM with) with mode 0777, so that any local user can
    read or overwrite the window's pixels, and marks them for removal only when
    it destroys an image, so that a process ending any other way (SIGKILL, an
    abort, a crash) leaves each one behind until the machine restarts.

    The framework calls shmget and shmat directly; the program defines both in
    front of the C library's (LinuxSharedImages.cpp). A segment gets these
    permission bits from the start, and a private segment the program made is
    marked for removal as soon as the program has attached it. Linux lets a
    segment so marked be attached by its id while anyone holds it, so the X
    server attaches it after that as before, as Chromium has its own attached;
    it goes with the last attachment, however the program ends. */
constexpr int permissions = 0600;

} // namespace veltrane::LinuxSharedImages
