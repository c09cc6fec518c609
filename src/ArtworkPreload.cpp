#include "ArtworkPreload.h"

#include <future>
#include <mutex>

namespace veltrane
{

namespace
{
struct Preload
{
    std::mutex lock;
    const void* data = nullptr;
    std::future<juce::Image> decoded;
};

Preload& preload()
{
    static Preload instance;
    return instance;
}

juce::int64 cacheKeyOf (const void* data)
{
    // The key ImageCache::getFromMemory gives the same bytes.
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

void ArtworkPreload::start (const void* data, size_t size)
{
    auto& p = preload();
    const std::lock_guard<std::mutex> guard (p.lock);

    if (p.data != nullptr || p.decoded.valid())
        return;

    p.data = data;
    // The future joins the worker when it is taken or, failing that, at exit.
    p.decoded = std::async (std::launch::async,
                            [data, size] { return juce::ImageFileFormat::loadFrom (data, size); });
}

bool ArtworkPreload::isPending (const void* data) noexcept
{
    auto& p = preload();
    const std::lock_guard<std::mutex> guard (p.lock);
    return data != nullptr && p.data == data && p.decoded.valid() &&
           p.decoded.wait_for (std::chrono::seconds (0)) != std::future_status::ready;
}

juce::Image ArtworkPreload::take (const void* data, size_t size)
{
    auto image = juce::ImageCache::getFromHashCode (cacheKeyOf (data));

    if (image.isValid())
        return image;

    std::future<juce::Image> decoded;
    {
        auto& p = preload();
        const std::lock_guard<std::mutex> guard (p.lock);

        if (p.data == data && p.decoded.valid())
            decoded = std::move (p.decoded);
    }

    if (!decoded.valid())
        return juce::ImageCache::getFromMemory (data, (int) size);

    image = decoded.get();
    juce::ImageCache::addImageToCache (image, cacheKeyOf (data));
    return image;
}

} // namespace veltrane
