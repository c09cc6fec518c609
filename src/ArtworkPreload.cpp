/*
 * Runs one image decode as a future held in a singleton, whose mutex guards the source pointer and
 * that future. start fills both; take moves the future out, waits for its result and puts the
 * image in ImageCache, where later calls find it while it stays cached. Bytes that were not
 * started, or whose future was already taken, are decoded through getFromMemory on the calling
 * thread.
 */
#include "ArtworkPreload.h"

#include <future>
#include <mutex>
#include <system_error>

namespace veltrane
{

namespace
{
// Lives until the framework shuts down, so that an image nobody took is
// released while the framework's leak detectors still count.
class Preload final : private juce::DeletedAtShutdown
{
public:
    Preload() = default;

    ~Preload() override
    {
        // take leaves the future invalid, and waiting on an invalid future is undefined.
        if (decoded.valid())
            decoded.wait();

        // Without this the singleton pointer would dangle once shutdown has deleted the object.
        clearSingletonInstance();
    }

    std::mutex lock;
    const void* data = nullptr;
    std::future<juce::Image> decoded;

    JUCE_DECLARE_SINGLETON (Preload, false)
    JUCE_DECLARE_NON_COPYABLE (Preload)
};

JUCE_IMPLEMENT_SINGLETON (Preload)

juce::int64 cacheKeyOf (const void* data)
{
    // The key ImageCache::getFromMemory gives the same bytes.
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

void ArtworkPreload::start (const void* data, size_t size)
{
    auto& p = *Preload::getInstance();
    const std::lock_guard<std::mutex> guard (p.lock);

    // data stays set after take has moved the future out, so a later start returns here even for
    // other bytes.
    if (p.data != nullptr || p.decoded.valid())
        return;

    p.data = data;
    // The future joins the worker when it is taken or, failing that, at shutdown.
    p.decoded = std::async (std::launch::async,
                            [data, size] { return juce::ImageFileFormat::loadFrom (data, size); });
}

bool ArtworkPreload::isPending (const void* data) noexcept
{
    auto* p = Preload::getInstanceWithoutCreating();

    if (p == nullptr || data == nullptr)
        return false;

    const std::lock_guard<std::mutex> guard (p->lock);
    // The zero timeout polls without blocking.
    return p->data == data && p->decoded.valid() &&
           p->decoded.wait_for (std::chrono::seconds (0)) != std::future_status::ready;
}

juce::Image ArtworkPreload::take (const void* data, size_t size)
{
    auto image = juce::ImageCache::getFromHashCode (cacheKeyOf (data));

    if (image.isValid())
        return image;

    // Moved out under the lock but waited on after its release, so isPending is not held up for
    // the length of the decode.
    std::future<juce::Image> decoded;
    if (auto* p = Preload::getInstanceWithoutCreating())
    {
        const std::lock_guard<std::mutex> guard (p->lock);

        if (p->data == data && p->decoded.valid())
            decoded = std::move (p->decoded);
    }

    if (!decoded.valid())
        return juce::ImageCache::getFromMemory (data, (int) size);

    image = decoded.get();
    juce::ImageCache::addImageToCache (image, cacheKeyOf (data));
    return image;
}

ArtworkPreload::ReleaseOnWorker::ReleaseOnWorker()
{
    try
    {
        worker = std::thread ([] { juce::ImageCache::releaseUnusedImages(); });
    }
    catch (const std::system_error&)
    {
        juce::ImageCache::releaseUnusedImages();
    }
}

ArtworkPreload::ReleaseOnWorker::~ReleaseOnWorker()
{
    // Not joinable when the constructor freed the images itself; join would then throw.
    if (worker.joinable())
        worker.join();
}

} // namespace veltrane
