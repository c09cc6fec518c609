/*
 * Spares resting buttons their full drawing by copying a stored picture. attach installs a Look as
 * the button's cached component image, and its paint either lets the button draw itself or takes a
 * picture when none fits the present bounds. Taking one paints the panel and then the button off
 * screen, cuts out the area that differs and passes it through share. The owner's list and the
 * Looks refer to the same images, whose reference counts tell which are still in use.
 */
#include "RestingLooks.h"

#include <algorithm>
#include <cstring>

namespace veltrane
{

namespace
{

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Covers the pixels of a row but not the padding that may follow them in memory, whose content
    // means nothing.
    const auto bytes = (size_t) (a.getWidth() * da.pixelStride);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), bytes) != 0)
            return false;

    return true;
}

// The smallest rectangle outside which the two equally sized images agree:
// whole rows first, then each differing row from both ends.
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto stride = (size_t) da.pixelStride;
    const auto width = a.getWidth();
    // These start outside the image, so the first differing row sets them all. In an image 10
    // wide, if row 3 differs at 4 to 6 and row 4 at 2 to 5, left goes 10, 4, 2 and right goes -1,
    // 6, 6, giving {2, 3, 5, 2}.
    int left = width, right = -1, top = -1, bottom = -1;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto* pa = da.getLinePointer (y);
        const auto* pb = db.getLinePointer (y);

        if (std::memcmp (pa, pb, stride * (size_t) width) == 0)
            continue;

        if (top < 0)
            top = y;

        bottom = y;

        int x = 0;
        // Stops at the best left edge so far, as pixels beyond it cannot widen the area.
        while (x < left && std::memcmp (pa + (size_t) x * stride, pb + (size_t) x * stride, stride) == 0)
            ++x;
        left = juce::jmin (left, x);

        x = width - 1;
        while (x > right && std::memcmp (pa + (size_t) x * stride, pb + (size_t) x * stride, stride) == 0)
            --x;
        right = juce::jmax (right, x);
    }

    if (top < 0)
        return {};

    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

//==============================================================================
class RestingLooks::Look final : public juce::CachedComponentImage
{
public:
    Look (RestingLooks& ownerToUse, juce::Button& buttonToUse)
        : owner (ownerToUse)
        , button (buttonToUse)
    {
    }

    void paint (juce::Graphics& g) override
    {
        if (!isAtRest() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            // Goes past the cached image, so this does not call back into paint.
            button.paintEntireComponent (g, false);
            return;
        }

        // A widget moved or resized stands over other pixels of the panel.
        if (!taken || takenBounds != button.getBounds())
            take();

        if (picture.isValid())
            g.drawImageAt (picture, pictureOrigin.x, pictureOrigin.y);
    }

    bool invalidateAll() override
    {
        forget();
        // True lets the repaint go on to the parent; false would end it here.
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override { forget(); }

    void forget()
    {
        taken = false;
        // Gives up this Look's reference only; the owner's list keeps the image until share or
        // forgetAll drops it.
        picture = {};
    }

private:
    bool isAtRest() const
    {
        return button.getState() == juce::Button::buttonNormal && !button.hasKeyboardFocus (true);
    }

    // The panel's painting beneath the button, then the button over it, at one
    // device pixel per pixel as on the target.
    void take()
    {
        // Set even when no picture results, or a button that is empty or adds nothing to the panel
        // would be taken again at every resting paint.
        taken = true;
        takenBounds = button.getBounds();
        picture = {};
        pictureOrigin = {};

        if (takenBounds.isEmpty())
            return;

        juce::Image beneath (juce::Image::RGB, takenBounds.getWidth(), takenBounds.getHeight(), false,
                             juce::SoftwareImageType());
        {
            juce::Graphics g (beneath);
            g.setOrigin (-takenBounds.getPosition());
            owner.panel.paint (g);
        }

        auto look = beneath.createCopy();
        {
            juce::Graphics g (look);
            button.paintEntireComponent (g, false);
        }

        const auto area = differingArea (beneath, look);

        if (area.isEmpty())
            return;

        juce::Image part (juce::Image::RGB, area.getWidth(), area.getHeight(), false,
                          juce::SoftwareImageType());
        {
            juce::Graphics g (part);
            g.drawImageAt (look, -area.getX(), -area.getY());
        }

        picture = owner.share (part);
        // Kept per Look, since equal pictures may sit at different offsets in their buttons.
        pictureOrigin = area.getPosition();
    }

    RestingLooks& owner;
    juce::Button& button;
    bool taken = false;
    juce::Rectangle<int> takenBounds;
    juce::Image picture;
    juce::Point<int> pictureOrigin;

    JUCE_DECLARE_NON_COPYABLE (Look)
};

//==============================================================================
RestingLooks::RestingLooks (juce::Component& panelToUse)
    : panel (panelToUse)
{
}

// The Looks refer back to this object, so they must go first. The buttons must still exist then,
// as only plain pointers to them are kept.
RestingLooks::~RestingLooks()
{
    // A cached image that someone else has put in place since stays.
    for (auto* button : buttons)
        if (dynamic_cast<Look*> (button->getCachedComponentImage()) != nullptr)
            button->setCachedComponentImage (nullptr);
}

void RestingLooks::attach (juce::Button& button)
{
    jassert (button.getParentComponent() == &panel);
    button.setCachedComponentImage (new Look (*this, button));
    buttons.push_back (&button);
}

// Asks for no repaint itself: new pictures are taken when the buttons are next painted at rest.
void RestingLooks::forgetAll()
{
    for (auto* button : buttons)
        if (auto* look = dynamic_cast<Look*> (button->getCachedComponentImage()))
            look->forget();

    pictures.clear();
}

size_t RestingLooks::getPictureBytes() const
{
    size_t bytes = 0;

    for (const auto& picture : pictures)
    {
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
        bytes += (size_t) data.lineStride * (size_t) picture.getHeight();
    }

    return bytes;
}

// Returns a held image with the same pixels if there is one, otherwise adds this one. Two Looks
// sharing a picture make its count 3 with the list's own; once both forget it, the count is 1 and
// the next call erases it.
juce::Image RestingLooks::share (const juce::Image& picture)
{
    // Pictures that no button draws any more go.
    pictures.erase (std::remove_if (pictures.begin(), pictures.end(),
                                    [] (const juce::Image& held) { return held.getReferenceCount() <= 1; }),
                    pictures.end());

    for (const auto& held : pictures)
        if (samePixels (held, picture))
            return held;

    pictures.push_back (picture);
    return picture;
}

} // namespace veltrane
