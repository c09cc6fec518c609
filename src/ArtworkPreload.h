#pragma once

#include <juce_graphics/juce_graphics.h>

#include <thread>

namespace veltrane
{

/** Decodes the artwork on a worker thread while the program starts, so that
    the decode does not hold up the window; the panel takes the result before
    its first paint. The image goes into the framework's image cache under the
    key ImageCache::getFromMemory uses for the same bytes, so every panel
    shares one decoded image whichever way it was decoded. At close the
    decoded pixels are freed on a worker too (ReleaseOnWorker). */
class ArtworkPreload final
{
public:
    /** Starts decoding the bytes on a worker thread; only the first call does anything. */
    static void start (const void* data, size_t size);

    /** True while the worker is still decoding exactly these bytes. */
    static bool isPending (const void* data) noexcept;

    /** The decoded image of the bytes: from the image cache, else from the
        worker (waiting for it if it has not finished), else decoded here.
        Null if the bytes cannot be decoded. Message thread only. */
    static juce::Image take (const void* data, size_t size);

    /** While it exists, a worker frees the images that only the image cache
        still holds (the artwork, once its panels went). Freeing the artwork's
        1.4 MiB takes a quarter of a millisecond, which the message thread
        spends waiting for the X server meanwhile. A new thread mostly starts
        on its creator's processor, so the worker runs while that waits. The
        destructor waits for the worker. Where no thread can be started, the
        constructor frees the images itself. Message thread only. */
    class ReleaseOnWorker final
    {
    public:
        ReleaseOnWorker();
        ~ReleaseOnWorker();

    private:
        std::thread worker;

        JUCE_DECLARE_NON_COPYABLE (ReleaseOnWorker)
    };

private:
    ArtworkPreload() = delete;
};

} // namespace veltrane
