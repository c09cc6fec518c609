// The artwork decoded on a worker at start-up: the panel takes it before its
// first paint, through the framework's image cache, and bytes that cannot be
// decoded still leave the fill and every widget. At close a worker frees it.
#include "ArtworkPreload.h"
#include "GUI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using veltrane::ArtworkPreload;
using veltrane::GUI;

namespace
{
juce::Image renderPanel (GUI& panel)
{
    juce::Image image (juce::Image::ARGB, 800, 620, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    return image;
}

juce::int64 cacheKeyOf (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

TEST (ArtworkPreload, PanelsShareTheImageTheWorkerDecodedThroughTheCache)
{
    const auto* data = GUI::embeddedArtworkData();
    ArtworkPreload::start (data, GUI::embeddedArtworkSize());

    auto first = std::make_unique<GUI>();
    // Before or at its first paint the panel has the image, and so has the cache.
    const auto image = renderPanel (*first);
    const auto cached = juce::ImageCache::getFromHashCode (cacheKeyOf (data));
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (800, cached.getWidth());
    EXPECT_EQ (619, cached.getHeight());
    EXPECT_FALSE (ArtworkPreload::isPending (data));

    // Cache, first panel and this handle hold it; a second panel adds one more.
    EXPECT_EQ (3, cached.getReferenceCount());
    auto second = std::make_unique<GUI>();
    EXPECT_EQ (4, cached.getReferenceCount());

    // What the first panel drew is that image, where no widget covers it.
    for (const auto& point : {juce::Point<int> (10, 10), {400, 50}, {30, 130}, {150, 165}, {400, 600}})
        EXPECT_EQ (cached.getPixelAt (point.x, point.y).getARGB(),
                   image.getPixelAt (point.x, point.y).getARGB());

    second.reset();
    first.reset();
    EXPECT_EQ (2, cached.getReferenceCount());
}

TEST (ArtworkPreload, BytesThatCannotBeDecodedLeaveTheFillAndAllWidgets)
{
    // No PNG signature: damaged data behind a valid one crashes the framework's
    // loader, which is why the build refuses such an artwork file.
    static const char notAPicture[] = "no picture in any format the framework reads";
    ArtworkPreload::start (notAPicture, sizeof (notAPicture));

    GUI panel (notAPicture, sizeof (notAPicture));
    EXPECT_EQ (68, panel.getNumChildComponents());
    const auto image = renderPanel (panel);

    EXPECT_FALSE (juce::ImageCache::getFromHashCode (cacheKeyOf (notAPicture)).isValid());
    for (const auto& point : {juce::Point<int> (10, 10), {400, 50}, {30, 130}, {400, 600}, {799, 618}})
        EXPECT_EQ (GUI::fillColour, image.getPixelAt (point.x, point.y).getARGB());
}

TEST (ArtworkPreload, OnlyThePreloadedBytesAreTakenFromTheWorker)
{
    juce::Image red (juce::Image::RGB, 8, 8, false, juce::SoftwareImageType());
    red.clear (red.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (red, png));

    ArtworkPreload::start (GUI::embeddedArtworkData(), GUI::embeddedArtworkSize());
    EXPECT_FALSE (ArtworkPreload::isPending (png.getData()));

    // Other bytes are decoded for their own panel, stretched over the artwork's place.
    GUI panel (png.getData(), png.getDataSize());
    EXPECT_EQ (juce::Colours::red.getARGB(), renderPanel (panel).getPixelAt (400, 50).getARGB());

    // A second start changes nothing: the embedded artwork still comes from the first.
    ArtworkPreload::start (png.getData(), png.getDataSize());
    GUI embedded;
    EXPECT_NE (juce::Colours::red.getARGB(), renderPanel (embedded).getPixelAt (400, 50).getARGB());
}

TEST (ArtworkPreload, APanelBuiltWhileTheDecodeRunsTakesTheImageAtItsFirstPaint)
{
    // Big enough that the worker is still decoding when the panel is built:
    // noise above (slow to inflate), plain red below.
    juce::Image picture (juce::Image::RGB, 3000, 2000, false, juce::SoftwareImageType());
    juce::Random random (11);
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 2000; ++y)
            for (int x = 0; x < 3000; ++x)
                pixels.setPixelColour (x, y,
                                       y < 1000 ? juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u)
                                                : juce::Colours::red);
    }
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    ArtworkPreload::start (png.getData(), png.getDataSize());
    GUI panel (png.getData(), png.getDataSize());
    ASSERT_TRUE (ArtworkPreload::isPending (png.getData()))
        << "the decode finished before the panel was built";

    const auto image = renderPanel (panel);
    EXPECT_EQ (juce::Colours::red.getARGB(), image.getPixelAt (400, 500).getARGB());
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (cacheKeyOf (png.getData())).isValid());
}

namespace
{
/** Notes on which thread an image's pixels were freed. */
struct FreedOn final : juce::ImagePixelData::Listener
{
    explicit FreedOn (const juce::Image& image) { image.getPixelData()->listeners.add (this); }

    void imageDataChanged (juce::ImagePixelData*) override {}
    void imageDataBeingDeleted (juce::ImagePixelData*) override { thread = std::this_thread::get_id(); }

    std::atomic<std::thread::id> thread{};
};

juce::Image cachedPicture (juce::int64 key)
{
    juce::Image picture (juce::Image::RGB, 400, 400, true, juce::SoftwareImageType());
    juce::ImageCache::addImageToCache (picture, key);
    return picture;
}
} // namespace

TEST (ArtworkPreload, AtCloseWhatOnlyTheCacheHoldsIsFreedOnAWorkerAndTheRestStays)
{
    // Keys far from the data addresses the other tests cache images under.
    const juce::int64 unusedKey = 0x7e1ea5e0001, heldKey = 0x7e1ea5e0002;
    auto unused = cachedPicture (unusedKey);
    auto held = cachedPicture (heldKey);
    const FreedOn unusedFreed (unused), heldFreed (held);
    unused = {};

    {
        const ArtworkPreload::ReleaseOnWorker release;
        EXPECT_TRUE (held.isValid());
    }

    // Freed before the release went, and not here.
    EXPECT_NE (unusedFreed.thread.load(), std::thread::id());
    EXPECT_NE (unusedFreed.thread.load(), std::this_thread::get_id());
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (unusedKey).isValid());

    // An image still in use stays, in the cache too.
    EXPECT_EQ (heldFreed.thread.load(), std::thread::id());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (heldKey).getPixelData(), held.getPixelData());

    held = {};
    juce::ImageCache::releaseUnusedImages();
    EXPECT_EQ (heldFreed.thread.load(), std::this_thread::get_id());
}
