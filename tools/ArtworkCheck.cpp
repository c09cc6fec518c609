// Refuses, at build time, an artwork file the program could not show:
//
//   veltrane_artwork_check SETTING FILE WIDTH HEIGHT
//
// FILE must be a PNG of exactly WIDTH x HEIGHT that decodes completely. libpng
// reads it first, with its own error reporting, because the framework's PNG
// loader crashes on damaged data behind a valid signature; only a file libpng
// accepted is then handed to the framework, which must decode it to the same
// size. On failure one line names SETTING, FILE and the fault, and the exit
// status is 1.

#include <juce_graphics/juce_graphics.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

juce::String settingName, fileName;

int refuse (const juce::String& fault)
{
    std::fprintf (stderr, "%s is %s, but %s\n", settingName.toRawUTF8(), fileName.toRawUTF8(),
                  fault.toRawUTF8());
    return 1;
}

int check (const juce::MemoryBlock& data, int width, int height)
{
    constexpr size_t signatureSize = 8;

    if (data.getSize() < signatureSize ||
        png_sig_cmp (static_cast<png_const_bytep> (data.getData()), 0, 8) != 0)
        return refuse ("it is not a PNG file");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&image, data.getData(), data.getSize()) == 0)
        return refuse (juce::String ("it is a damaged PNG (") +
                       juce::String (static_cast<const char*> (image.message)) + ")");

    if ((int) image.width != width || (int) image.height != height)
    {
        png_image_free (&image);
        return refuse ("it is " + juce::String ((int) image.width) + " x " +
                       juce::String ((int) image.height) + " pixels, not " + juce::String (width) + " x " +
                       juce::String (height));
    }

    // Decoding every row finds truncated and damaged image data, and bad checksums.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (image));

    if (png_image_finish_read (&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return refuse (juce::String ("its image data is damaged or cut short (") +
                       juce::String (static_cast<const char*> (image.message)) + ")");

    const auto decoded = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());

    if (decoded.getWidth() != width || decoded.getHeight() != height)
        return refuse ("the framework cannot decode it to " + juce::String (width) + " x " +
                       juce::String (height));

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: veltrane_artwork_check SETTING FILE WIDTH HEIGHT\n");
        return 2;
    }

    settingName = argv[1];
    fileName = argv[2];

    juce::MemoryBlock data;
    int result = 0;

    if (!juce::File::getCurrentWorkingDirectory().getChildFile (fileName).loadFileAsData (data))
        result = refuse ("it cannot be read");
    else
        result = check (data, std::atoi (argv[3]), std::atoi (argv[4]));

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
