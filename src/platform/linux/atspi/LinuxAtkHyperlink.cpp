/*
 * Gives a link widget's accessible object an AtkHyperlink that reports the address and text length
 * of the juce::HyperlinkButton behind it. The link is created on first request, stored on the
 * accessible object and handed out again later. Its getters look the widget up on each call
 * through the function passed to initImplementation, so they follow the button's current state and
 * return empty answers once the accessible object or widget is gone.
 */
#include "LinuxAtkHyperlink.h"

#include "LinuxAtspiLibraries.h"

namespace veltrane
{

namespace
{
// Shared by all links and set by initImplementation; while it is null, no link finds a button.
LinuxAtkHyperlink::ComponentOf componentOfAccessible = nullptr;

/** One per link object, kept on it; it forgets the object when that goes. */
struct VeltraneHyperlink
{
    // Must stay first: GObject treats a pointer to the instance as a pointer to its parent, and
    // the casts here rely on that.
    AtkHyperlink parent;
    // Not a counted reference, since the owner already holds the link and the two would keep each
    // other alive; forgetOwner clears it.
    AtkObject* owner;
};

struct VeltraneHyperlinkClass
{
    AtkHyperlinkClass parent;
};

constexpr const char* dataKey = "veltrane-hyperlink";

AtkObject* ownerOf (AtkHyperlink* link)
{
    return reinterpret_cast<VeltraneHyperlink*> (link)->owner;
}

// Null when the owner is gone, has no widget, or its widget is not a HyperlinkButton, so callers
// must check.
juce::HyperlinkButton* buttonOf (AtkHyperlink* link)
{
    auto* owner = ownerOf (link);
    auto* component =
        owner != nullptr && componentOfAccessible != nullptr ? componentOfAccessible (owner) : nullptr;
    return dynamic_cast<juce::HyperlinkButton*> (component);
}

gchar* getUri (AtkHyperlink* link, gint index)
{
    auto* button = buttonOf (link);

    if (button == nullptr || index != 0)
        return nullptr;

    // The address is a local string, so the result is a copy allocated by GLib that the caller
    // frees.
    const auto address = button->getURL().toString (true);
    return address.isNotEmpty() ? atkLibrary().g_strdupFn (address.toRawUTF8()) : nullptr;
}

AtkObject* getObject (AtkHyperlink* link, gint index)
{
    return index == 0 ? ownerOf (link) : nullptr;
}

gint getStartIndex (AtkHyperlink*)
{
    return 0;
}

gint getEndIndex (AtkHyperlink* link)
{
    // Counts characters, not bytes: the text "Ouvrir é" ends at 8.
    auto* button = buttonOf (link);
    return button != nullptr ? button->getButtonText().length() : 0;
}

gboolean isValid (AtkHyperlink* link)
{
    return buttonOf (link) != nullptr;
}

gint getNAnchors (AtkHyperlink*)
{
    return 1;
}

void initHyperlinkClass (gpointer klass, gpointer)
{
    auto* link = static_cast<AtkHyperlinkClass*> (klass);
    link->get_uri = getUri;
    link->get_object = getObject;
    link->get_start_index = getStartIndex;
    link->get_end_index = getEndIndex;
    link->is_valid = isValid;
    link->get_n_anchors = getNAnchors;
}

GType hyperlinkType()
{
    // A type name can be registered only once per process; the static runs the registration on
    // first use and keeps its result.
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneHyperlinkClass);
        info.class_init = initHyperlinkClass;
        info.instance_size = sizeof (VeltraneHyperlink);
        return atkLibrary().g_type_register_staticFn (atkLibrary().atk_hyperlink_get_typeFn(),
                                                      "VeltraneHyperlink", &info, GTypeFlags{});
    }();

    return type;
}

// Runs when the owner drops its data. A caller may still hold the link, so the pointer is cleared
// first, and before the unref, which may free the link.
void forgetOwner (gpointer link)
{
    static_cast<VeltraneHyperlink*> (link)->owner = nullptr;
    atkLibrary().g_object_unrefFn (link);
}

AtkHyperlink* getHyperlink (AtkHyperlinkImpl* implementation)
{
    auto* owner = reinterpret_cast<GObject*> (implementation);
    auto* link = static_cast<AtkHyperlink*> (atkLibrary().g_object_get_dataFn (owner, dataKey));

    if (link == nullptr)
    {
        link = static_cast<AtkHyperlink*> (atkLibrary().g_object_newFn (hyperlinkType(), nullptr));
        reinterpret_cast<VeltraneHyperlink*> (link)->owner = reinterpret_cast<AtkObject*> (owner);
        // The reference from creation passes to the owner here, and forgetOwner gives it back.
        atkLibrary().g_object_set_data_fullFn (owner, dataKey, link, forgetOwner);
    }

    // The caller's own reference.
    return static_cast<AtkHyperlink*> (atkLibrary().g_object_refFn (link));
}
} // namespace

void LinuxAtkHyperlink::initImplementation (gpointer iface, gpointer componentOf)
{
    componentOfAccessible = reinterpret_cast<ComponentOf> (componentOf);
    static_cast<AtkHyperlinkImplIface*> (iface)->get_hyperlink = getHyperlink;
}

} // namespace veltrane
