/*
 * Presents the program's JUCE components to ATK as a tree of GObjects that a screen reader can
 * walk. Each object points to an entry that holds its component weakly, and the ATK callbacks work
 * out names, roles, states, children and texts afresh from the component when asked. Objects are
 * made on demand by objectFor(), with a GType chosen by what the component is, and one root object
 * stands above the desktop windows. In the other direction, clicks, deletions, focus changes and a
 * timer compare the present state with what was last sent and emit ATK signals for the
 * differences. The utility class functions must be installed before the bridge asks for the root
 * or adds listeners, and an entry is detached from its object before it is freed.
 */
#include "LinuxAtkTree.h"

#include "LinuxAtkHyperlink.h"
#include "LinuxAtspiLibraries.h"
#include "LinuxTextExtents.h"
#include "platform/linux/x11/LinuxDeviceBounds.h"

#include <cstring>
#include <limits>
#include <utility>

namespace veltrane
{

// One component, or the root, together with its ATK object and the state last reported for it. The
// tree owns entries through unique pointers, so the raw pointers held by the GObjects and by
// byComponent stay valid while the list grows.
struct LinuxAtkTree::Entry
{
    LinuxAtkTree* tree = nullptr;
    // Turns null by itself when the component is deleted. Callbacks then answer as for a defunct
    // object, and releaseGone() recognises the entry by it.
    juce::Component::SafePointer<juce::Component> component;
    // Needed apart from the component pointer, because the root and an entry whose component was
    // deleted both have a null component.
    bool isRoot = false;
    // The entry holds one reference of its own, given back in releaseGone() or in the tree's
    // destructor. Others may hold the object longer.
    AtkObject* object = nullptr;

    // What was last sent, to tell what changed.
    juce::String sentName, sentDescription, sentText;

    // What the last click on this widget changed in another one ("Windows 2021.2 installer: DOWNLOAD").
    juce::String toldChange;

    // ATK hands out borrowed strings; these keep them alive until the next call.
    std::string nameBuffer, descriptionBuffer;
};

namespace
{
// ATK's get_root callback takes no argument, so the tree it should answer from has to be reachable
// from here. Null before a tree is built and after the current one is destroyed.
LinuxAtkTree* currentTree = nullptr;

// Calls GLib through the library table, where the usual type-check macros would call its function
// directly.
bool isInstanceOf (gpointer instance, GType type)
{
    return atkLibrary().g_type_check_instance_is_aFn (static_cast<GTypeInstance*> (instance), type) != FALSE;
}

// An unchecked cast, unlike GObject's own cast macros: the caller must already know that the
// instance has the type or implements the interface. An interface pointer in GObject is the
// address of the instance itself, so no offset is needed.
template <typename Target>
Target* as (gpointer instance)
{
    return static_cast<Target*> (instance);
}

//==============================================================================
// The GObject side: one instance per entry.
struct VeltraneAccessible
{
    // Must stay the first member: GObject and ATK treat a pointer to this struct as a pointer to
    // its parent.
    AtkObject parent;
    // Borrowed from the tree. GObject zeroes new instances, so it is null until makeEntry() sets
    // it, and it is set to null again before the entry is freed. Callbacks take null to mean
    // defunct.
    LinuxAtkTree::Entry* entry;
};

struct VeltraneAccessibleClass
{
    // First for the same reason as in the instance struct. The derived types add no class members,
    // so all of them register with this one class size.
    AtkObjectClass parent;
};

// Declared early because entryOf() checks against this type, while registering the type needs the
// callbacks that use entryOf().
GType accessibleType();
GType controlType();

// The way from an ATK callback to our data. Gives null for a null instance, for an object of a
// foreign type and for one whose entry has been let go, so callers must handle null.
LinuxAtkTree::Entry* entryOf (gpointer instance)
{
    if (instance == nullptr || !isInstanceOf (instance, accessibleType()))
        return nullptr;

    return static_cast<VeltraneAccessible*> (instance)->entry;
}

// Null covers three cases alike: no entry, the root, and a component that has been deleted.
juce::Component* componentOf (gpointer instance)
{
    auto* entry = entryOf (instance);
    return entry != nullptr ? entry->component.getComponent() : nullptr;
}

// Accepts null, so it can be chained onto getComponent() without a check. The result can also be
// null for a live component, when the framework gives it no handler.
juce::AccessibilityHandler* handlerOf (juce::Component* component)
{
    return component != nullptr ? component->getAccessibilityHandler() : nullptr;
}

//==============================================================================
// Which components appear, and where.
bool isExposed (juce::Component& component);

// Appends the nearest exposed descendants in child order. It and isExposed() call each other, but
// each call goes further down the component tree, so the recursion ends.
void collectExposedChildren (juce::Component& parent, std::vector<juce::Component*>& out)
{
    for (auto* child : parent.getChildren())
    {
        // An invisible child is skipped with everything below it, even where a descendant's own
        // visible flag is set.
        if (!child->isVisible())
            continue;

        if (isExposed (*child))
            out.push_back (child);
        else if (handlerOf (child) == nullptr || handlerOf (child)->isIgnored())
            collectExposedChildren (*child, out); // an ignored container lends its children to its parent
    }
}

// The position in this list is the child index told to ATK. refChild() and getIndexInParent() both
// go by it, so they agree as long as the components do not change between the calls.
std::vector<juce::Component*> exposedChildrenOf (juce::Component& parent)
{
    std::vector<juce::Component*> children;
    collectExposedChildren (parent, children);
    return children;
}

/** The item of a shown popup menu that the framework's highlight is on, if any. */
juce::Component* highlightedItemOf (juce::Component& menu)
{
    for (auto* item : exposedChildrenOf (menu))
        if (auto* handler = handlerOf (item); handler != nullptr && handler->hasFocus (false))
            return item;

    return nullptr;
}

// False for null and for a component without a handler, so parents can be passed in unchecked.
bool isPopupMenu (juce::Component* component)
{
    auto* handler = handlerOf (component);
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu;
}

/** An item of a shown menu that cannot be chosen. The framework leaves it off
    the tree (PopupMenu's ItemAccessibilityHandler gives it the ignored role),
    while the menu shows it, greyed: it is told as a menu item that is not enabled. */
bool isUnavailableMenuItem (juce::Component& component)
{
    // All three conditions count: the ignored role, a popup menu as the direct parent, and a
    // title. An ignored entry without a title has nothing to read out and stays off the tree.
    auto* handler = handlerOf (&component);
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::ignored &&
           isPopupMenu (component.getParentComponent()) && handler->getTitle().isNotEmpty();
}

// The role as told to ATK. States, actions and the GType ask here too and not the handler, so a
// greyed menu item is a menu item in all of them.
juce::AccessibilityRole exposedRoleOf (juce::Component& component, juce::AccessibilityHandler& handler)
{
    return isUnavailableMenuItem (component) ? juce::AccessibilityRole::menuItem : handler.getRole();
}

// Decides whether a component gets an object at all. Ignored components are left out except for
// greyed menu items, and their children move up to the nearest exposed ancestor.
bool isExposed (juce::Component& component)
{
    auto* handler = handlerOf (&component);

    if (handler == nullptr || (handler->isIgnored() && !isUnavailableMenuItem (component)))
        return false;

    // A nameless container with nothing in it (a window's resize corner) has nothing to say.
    if (handler->getRole() == juce::AccessibilityRole::unspecified && handler->getTitle().isEmpty() &&
        exposedChildrenOf (component).empty())
        return false;

    return true;
}

// The children of the root: visible, exposed components on the desktop, in the desktop's order.
// updateWindows() compares successive results of this to find which windows came and went.
std::vector<juce::Component*> windows()
{
    std::vector<juce::Component*> result;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i);
            window != nullptr && window->isVisible() && isExposed (*window))
            result.push_back (window);

    return result;
}

// An entry whose component is gone has no children. The list is built anew at each call, so its
// pointers are meant for immediate use.
std::vector<juce::Component*> childrenOf (LinuxAtkTree::Entry& entry)
{
    if (entry.isRoot)
        return windows();

    if (auto* component = entry.component.getComponent())
        return exposedChildrenOf (*component);

    return {};
}

// The reverse of collectExposedChildren(): climbs past ignored containers to the ancestor whose
// child list holds this component. Null when there is none, as for a desktop window.
juce::Component* exposedParentOf (juce::Component& component)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr;
         parent = parent->getParentComponent())
        if (isExposed (*parent))
            return parent;

    return nullptr;
}

//==============================================================================
// What a component says.
AtkRole roleOf (juce::AccessibilityRole role)
{
    using R = juce::AccessibilityRole;

    // Built once, at the first call. A role without a row here, such as ignored, is reported as
    // unknown.
    static const std::map<R, AtkRole> roles{
        {R::button, ATK_ROLE_PUSH_BUTTON},
        {R::toggleButton, ATK_ROLE_TOGGLE_BUTTON},
        {R::radioButton, ATK_ROLE_RADIO_BUTTON},
        {R::comboBox, ATK_ROLE_COMBO_BOX},
        {R::image, ATK_ROLE_IMAGE},
        {R::slider, ATK_ROLE_SLIDER},
        {R::label, ATK_ROLE_LABEL},
        {R::staticText, ATK_ROLE_STATIC},
        {R::editableText, ATK_ROLE_ENTRY},
        {R::menuItem, ATK_ROLE_MENU_ITEM},
        {R::menuBar, ATK_ROLE_MENU_BAR},
        {R::popupMenu, ATK_ROLE_POPUP_MENU},
        {R::table, ATK_ROLE_TABLE},
        {R::tableHeader, ATK_ROLE_TABLE_COLUMN_HEADER},
        {R::column, ATK_ROLE_TABLE_COLUMN_HEADER},
        {R::row, ATK_ROLE_TABLE_ROW},
        {R::cell, ATK_ROLE_TABLE_CELL},
        {R::hyperlink, ATK_ROLE_LINK},
        {R::list, ATK_ROLE_LIST},
        {R::listItem, ATK_ROLE_LIST_ITEM},
        {R::tree, ATK_ROLE_TREE},
        {R::treeItem, ATK_ROLE_TREE_ITEM},
        {R::progressBar, ATK_ROLE_PROGRESS_BAR},
        {R::group, ATK_ROLE_PANEL},
        {R::dialogWindow, ATK_ROLE_DIALOG},
        {R::window, ATK_ROLE_FRAME},
        {R::scrollBar, ATK_ROLE_SCROLL_BAR},
        {R::tooltip, ATK_ROLE_TOOL_TIP},
        {R::splashScreen, ATK_ROLE_WINDOW},
        {R::unspecified, ATK_ROLE_PANEL},
    };

    const auto found = roles.find (role);
    return found != roles.end() ? found->second : ATK_ROLE_UNKNOWN;
}

// The name is taken from the first source that has one: the component's title, the handler's
// title, then for a desktop window the component's name. Empty when there is no handler.
juce::String nameOf (LinuxAtkTree::Entry& entry)
{
    // Without an application object the root falls through, finds no component and so gets an
    // empty name.
    if (entry.isRoot)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationName();

    auto* component = entry.component.getComponent();
    auto* handler = handlerOf (component);

    if (handler == nullptr)
        return {};

    // The title set on the component first: a label's handler would give its raw text.
    const auto title = component->getTitle().isNotEmpty() ? component->getTitle() : handler->getTitle();

    // A window's title is its name; the framework calls every menu window "menu", which its role says.
    if (title.isEmpty() && component->isOnDesktop() && !isPopupMenu (component))
        return component->getName();

    return title;
}

juce::String drawnTextOf (juce::Component*);

/** The handler's description; without one, what a screen reader would otherwise
    never tell: what the widget's last click changed elsewhere (spoken at once,
    as the description of the focused widget changes), or a link's text where it
    says what its name does not (an armed link's DOWNLOAD). */
juce::String descriptionOf (LinuxAtkTree::Entry& entry)
{
    auto* component = entry.component.getComponent();
    auto* handler = handlerOf (component);

    if (handler == nullptr)
        return {};

    // The first non-empty source wins, so a description set by the program hides both the told
    // change and the link's text.
    if (const auto description = handler->getDescription(); description.isNotEmpty())
        return description;

    // Set by sendChanges() on the clicked widget, and kept until a later click on the same widget
    // changes something else.
    if (entry.toldChange.isNotEmpty())
        return entry.toldChange;

    // A link named "Manual DOWNLOAD" that draws "DOWNLOAD" gets no description, as the name
    // already contains the text. Named "Manual", it is described as "DOWNLOAD".
    if (dynamic_cast<juce::HyperlinkButton*> (component) != nullptr)
        if (const auto text = drawnTextOf (component); text.isNotEmpty() && !nameOf (entry).contains (text))
            return text;

    return {};
}

/** What the widget shows: a button's or label's text. */
bool showsText (juce::Component& component)
{
    // Asked by typeFor() to decide whether an object offers the text interface.
    return dynamic_cast<juce::Button*> (&component) != nullptr ||
           dynamic_cast<juce::Label*> (&component) != nullptr;
}

juce::String drawnTextOf (juce::Component* component)
{
    return component != nullptr ? LinuxTextExtents::drawnText (*component) : juce::String();
}

// Prefers the handler's text interface and falls back on what is drawn. The AtkText functions and
// the comparison in sendChanges() both use it, so announced text and text read back come from the
// same source. Null gives an empty string.
juce::String shownTextOf (juce::Component* component)
{
    if (auto* handler = handlerOf (component))
        if (auto* text = handler->getTextInterface())
            return text->getAllText();

    return component != nullptr ? LinuxTextExtents::drawnText (*component) : juce::String();
}

//==============================================================================
// AtkObject
gpointer parentClass = nullptr;

// ATK keeps the returned text until the next call, so it lives in the entry.
const gchar* keptText (std::string& buffer, const juce::String& text)
{
    // The pointer is valid until this buffer is written again. Name and description have a buffer
    // each, so asking for one leaves the other's pointer intact.
    buffer = text.toStdString();
    return buffer.c_str();
}

// Worked out at each call and not taken from sentName, so a reader gets the present name even
// before its change has been announced. A defunct object gives an empty string, not null.
const gchar* getName (AtkObject* object)
{
    auto* entry = entryOf (object);
    return entry != nullptr ? keptText (entry->nameBuffer, nameOf (*entry)) : "";
}

const gchar* getDescription (AtkObject* object)
{
    auto* entry = entryOf (object);
    return entry != nullptr ? keptText (entry->descriptionBuffer, descriptionOf (*entry)) : "";
}

AtkRole getRole (AtkObject* object)
{
    auto* entry = entryOf (object);

    if (entry == nullptr)
        return ATK_ROLE_INVALID;

    if (entry->isRoot)
        return ATK_ROLE_APPLICATION;

    auto* component = entry->component.getComponent();
    auto* handler = handlerOf (component);
    return handler != nullptr ? roleOf (exposedRoleOf (*component, *handler)) : ATK_ROLE_INVALID;
}

// Walks the components at each call. The count can be out of date by the time refChild() is
// called, which is why that function checks its index itself.
gint getNChildren (AtkObject* object)
{
    auto* entry = entryOf (object);
    return entry != nullptr ? (gint) childrenOf (*entry).size() : 0;
}

// Returns a new reference, which the caller must release, or null when the index is out of range.
AtkObject* refChild (AtkObject* object, gint index)
{
    auto* entry = entryOf (object);

    if (entry == nullptr || index < 0)
        return nullptr;

    const auto children = childrenOf (*entry);

    if ((size_t) index >= children.size())
        return nullptr;

    // Makes the child's entry if this is the first time anyone asks for it, so the tree fills in
    // as it is walked.
    auto* child = entry->tree->objectFor (children[(size_t) index]);
    return child != nullptr ? static_cast<AtkObject*> (atkLibrary().g_object_refFn (child)) : nullptr;
}

// Returns a borrowed pointer, in contrast to refChild(): ATK's get_parent hands over no reference.
AtkObject* getParent (AtkObject* object)
{
    auto* entry = entryOf (object);

    if (entry == nullptr || entry->isRoot)
        return nullptr;

    auto* component = entry->component.getComponent();

    if (component == nullptr)
        return nullptr;

    // The framework gives a desktop window no parent component; in the ATK tree it hangs under the
    // root, matching childrenOf().
    if (component->isOnDesktop())
        return entry->tree->getRoot();

    return entry->tree->objectFor (exposedParentOf (*component));
}

// Looks the component up in the same list its parent's refChild() uses, so child number 2 answers
// 2. Gives -1 for the root, a deleted component or one not found there.
gint getIndexInParent (AtkObject* object)
{
    auto* entry = entryOf (object);
    auto* component = componentOf (object);

    if (entry == nullptr || entry->isRoot || component == nullptr)
        return -1;

    const auto siblings = component->isOnDesktop() ? windows()
                                                   : [&]
    {
        auto* parent = exposedParentOf (*component);
        return parent != nullptr ? exposedChildrenOf (*parent) : std::vector<juce::Component*>();
    }();

    const auto found = std::find (siblings.begin(), siblings.end(), component);
    return found != siblings.end() ? (gint) (found - siblings.begin()) : -1;
}

// Returns a new set that the caller owns. An object without an entry, or whose component or
// handler is gone, carries only the defunct state; the root has an empty set.
AtkStateSet* refStateSet (AtkObject* object)
{
    auto* states = atkLibrary().atk_state_set_newFn();
    auto* entry = entryOf (object);

    if (entry == nullptr)
    {
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_DEFUNCT);
        return states;
    }

    if (entry->isRoot)
        return states;

    auto* component = entry->component.getComponent();
    auto* handler = handlerOf (component);

    // Covers the time between a component's deletion and the next releaseGone(), when the entry
    // still exists but has nothing behind it.
    if (handler == nullptr)
    {
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_DEFUNCT);
        return states;
    }

    // A menu item is enabled when it can be chosen; the framework keeps its component enabled.
    const bool menuItem = exposedRoleOf (*component, *handler) == juce::AccessibilityRole::menuItem;

    if (menuItem ? handler->getActions().contains (juce::AccessibilityActionType::press)
                 : component->isEnabled())
    {
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_ENABLED);
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_SENSITIVE);
    }

    // Visible is the component's own flag; showing also depends on its parents and window. A
    // widget on a hidden page is visible but not showing.
    if (component->isVisible())
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_VISIBLE);

    if (component->isShowing())
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_SHOWING);

    // The framework calls every widget focusable; only those that take the keyboard are.
    if (handler->getCurrentState().isFocusable() && component->getWantsKeyboardFocus())
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_FOCUSABLE);

    // A menu's highlighted item has the framework's accessibility focus, never the keyboard's;
    // until an item is highlighted, the menu itself has the focus, as a toolkit's menu has.
    if (component->hasKeyboardFocus (false) || (menuItem && handler->hasFocus (false)) ||
        (isPopupMenu (component) && component->isShowing() && highlightedItemOf (*component) == nullptr))
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_FOCUSED);

    // Set regardless of the keyboard-focus test above, since a menu item is reached through the
    // menu's highlight and does not take the keyboard itself.
    if (menuItem)
    {
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_FOCUSABLE);
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_SELECTABLE);

        if (handler->getCurrentState().isSelected())
            atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_SELECTED);
    }

    if (component->isOnDesktop())
    {
        // The same test as in updateActiveWindow(), so a reader that asks gets the state that was
        // announced.
        if (auto* peer = component->getPeer(); peer != nullptr && peer->isFocused())
            atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_ACTIVE);

        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_RESIZABLE);
    }

    const auto state = handler->getCurrentState();

    if (state.isCheckable())
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_CHECKABLE);

    if (state.isChecked())
        atkLibrary().atk_state_set_add_stateFn (states, ATK_STATE_CHECKED);

    return states;
}

//==============================================================================
// AtkComponent: extents in the screen's device pixels, where the widget is drawn.
void getExtents (AtkComponent* object, gint* x, gint* y, gint* width, gint* height, AtkCoordType coordType)
{
    // ATK uses -1 in all four values for unknown extents. They stay so when there is no component,
    // as for the root.
    juce::Rectangle<int> bounds (-1, -1, -1, -1);

    if (auto* component = componentOf (object))
    {
        bounds = deviceBoundsOf (*component);

        if (coordType == ATK_XY_WINDOW)
        {
            // A widget at (300, 200) on the screen, in a window at (250, 150), is reported at (50,
            // 50). The window itself comes out at (0, 0).
            if (auto* window = component->getTopLevelComponent())
                bounds -= deviceBoundsOf (*window).getPosition();
        }
        else if (coordType == ATK_XY_PARENT)
        {
            // Relative to the parent that ATK sees, not to the direct parent component, which may
            // be an ignored container. Without an exposed parent the screen position stays.
            if (auto* parent = exposedParentOf (*component))
                bounds -= deviceBoundsOf (*parent).getPosition();
        }
    }

    // A caller may pass null for values it does not want.
    for (auto [out, value] : {std::pair (x, bounds.getX()), std::pair (y, bounds.getY()),
                              std::pair (width, bounds.getWidth()), std::pair (height, bounds.getHeight())})
        if (out != nullptr)
            *out = value;
}

// Tests direct children only and takes the first whose box contains the point. The result is a new
// reference for the caller.
AtkObject* refAccessibleAtPoint (AtkComponent* object, gint x, gint y, AtkCoordType coordType)
{
    auto* entry = entryOf (object);

    if (entry == nullptr)
        return nullptr;

    for (auto* child : childrenOf (*entry))
    {
        auto* childObject = entry->tree->objectFor (child);
        gint cx = 0, cy = 0, cw = 0, ch = 0;
        getExtents (as<AtkComponent> (childObject), &cx, &cy, &cw, &ch, coordType);

        // The far edges are exclusive: a child at x 10 with width 20 covers 10 to 29, so
        // neighbours that touch do not both match.
        if (x >= cx && y >= cy && x < cx + cw && y < cy + ch)
            return static_cast<AtkObject*> (atkLibrary().g_object_refFn (childObject));
    }

    return nullptr;
}

// Refuses components that do not take the keyboard or are not on screen. The announcement of the
// new focus comes through globalFocusChanged(), not from here.
gboolean grabFocus (AtkComponent* object)
{
    auto* component = componentOf (object);

    if (component == nullptr || !component->getWantsKeyboardFocus() || !component->isShowing())
        return FALSE;

    component->grabKeyboardFocus();
    return TRUE;
}

AtkLayer getLayer (AtkComponent* object)
{
    auto* component = componentOf (object);
    return component != nullptr && component->isOnDesktop() ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

// Runs when GObject initialises the interface for the type. Types derived from it inherit these
// functions.
void initComponentInterface (gpointer iface, gpointer)
{
    auto* component = static_cast<AtkComponentIface*> (iface);
    component->get_extents = getExtents;
    component->ref_accessible_at_point = refAccessibleAtPoint;
    component->grab_focus = grabFocus;
    component->get_layer = getLayer;
}

//==============================================================================
// AtkAction: the handler's actions under the names screen readers know.
struct ActionName
{
    juce::AccessibilityActionType type;
    // Handed to ATK as a borrowed pointer, so it must be a string that lives for the whole run, as
    // a literal does.
    const char* name;
    const char* description;
};

// The order of the rows sets the action indexes, counting only the actions a widget has. With
// press and showMenu but no toggle, "click" is 0 and "menu" is 1.
constexpr ActionName actionNames[] = {
    {juce::AccessibilityActionType::press, "click", "Does what a click does"},
    {juce::AccessibilityActionType::toggle, "toggle", "Switches the state"},
    {juce::AccessibilityActionType::showMenu, "menu", "Shows the menu"},
};

// The pointers lead into the constant table above, so they outlive the returned vector. Empty when
// there is no handler.
std::vector<const ActionName*> actionsOf (AtkAction* object)
{
    std::vector<const ActionName*> result;

    auto* component = componentOf (object);

    if (auto* handler = handlerOf (component))
        for (const auto& action : actionNames)
            // A menu item's toggle and focus only move the highlight: choosing it is its one action.
            if (handler->getActions().contains (action.type) &&
                (exposedRoleOf (*component, *handler) != juce::AccessibilityRole::menuItem ||
                 action.type == juce::AccessibilityActionType::press))
                result.push_back (&action);

    return result;
}

// The one range check for all indexed action calls. The list is rebuilt at each call, so an index
// may stop being valid when the handler's actions change.
const ActionName* actionAt (AtkAction* object, gint index)
{
    const auto actions = actionsOf (object);
    return index >= 0 && (size_t) index < actions.size() ? actions[(size_t) index] : nullptr;
}

gint getNActions (AtkAction* object)
{
    return (gint) actionsOf (object).size();
}

// TRUE means that the action exists and has been queued, not that it has run.
gboolean doAction (AtkAction* object, gint index)
{
    const auto* action = actionAt (object, index);

    if (action == nullptr)
        return FALSE;

    // Run after the reply has gone, as a click would: the caller never waits on what it does.
    juce::Component::SafePointer<juce::Component> target (componentOf (object));
    // The component may be deleted before this runs, hence the SafePointer, and the handler is
    // looked up only then. The action type is copied into the lambda, so nothing else is needed
    // from this call.
    juce::MessageManager::callAsync (
        [target, type = action->type]
        {
            if (auto* handler = handlerOf (target.getComponent()))
                handler->getActions().invoke (type);
        });

    return TRUE;
}

const gchar* getActionName (AtkAction* object, gint index)
{
    const auto* action = actionAt (object, index);
    return action != nullptr ? action->name : nullptr;
}

// Like the name, a pointer to a literal that the caller must not free; null for an index out of
// range.
const gchar* getActionDescription (AtkAction* object, gint index)
{
    const auto* action = actionAt (object, index);
    return action != nullptr ? action->description : nullptr;
}

void initActionInterface (gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*> (iface);
    action->get_n_actions = getNActions;
    action->do_action = doAction;
    action->get_name = getActionName;
    // The names are not translated, so the localized name is the same string.
    action->get_localized_name = getActionName;
    action->get_description = getActionDescription;
}

//==============================================================================
// AtkText: what a button or label shows, read-only.
juce::String textOf (AtkText* object)
{
    return shownTextOf (componentOf (object));
}

// ATK's callers release returned text with g_free, so it has to come from GLib's allocator. A
// pointer into the juce::String would dangle once the temporary is gone.
gchar* copyOf (const juce::String& text)
{
    return atkLibrary().g_strdupFn (text.toRawUTF8());
}

// Offsets count characters, not UTF-8 bytes. With "DOWNLOAD", 2 to -1 becomes 2 to 8 and gives
// "WNLOAD".
gchar* getText (AtkText* object, gint start, gint end)
{
    const auto text = textOf (object);
    const auto length = text.length();

    if (end < 0 || end > length)
        end = length;

    // Clamped after the end is settled, because the end is its upper limit: a start of 20 in an
    // 8-character text becomes 8 and gives an empty string.
    start = juce::jlimit (0, end, start);
    return copyOf (text.substring (start, end));
}

gint getCharacterCount (AtkText* object)
{
    return textOf (object).length();
}

// An offset outside the text gives 0; the offset just past the last character counts as outside.
gunichar getCharacterAtOffset (AtkText* object, gint offset)
{
    const auto text = textOf (object);
    return offset >= 0 && offset < text.length() ? (gunichar) text[offset] : 0;
}

// The text is read-only and has no caret, so a fixed position is reported.
gint getCaretOffset (AtkText*)
{
    return 0;
}

/** The [start, end) span of the given granularity around an offset. */
juce::Range<int> spanAt (const juce::String& text, gint offset, AtkTextGranularity granularity)
{
    const auto length = text.length();

    // The offset just past the last character is accepted, since a reader may ask there; anything
    // further out gives the empty span at 0.
    if (offset < 0 || offset > length)
        return {};

    switch (granularity)
    {
    case ATK_TEXT_GRANULARITY_CHAR:
        // The limit keeps the end inside the text: at offset 8 of 8 characters the span is 8 to 8,
        // which is empty.
        return {offset, juce::jmin (offset + 1, length)};

    case ATK_TEXT_GRANULARITY_WORD:
    {
        // From the start of the word to the start of the next one.
        auto start = offset;
        // In "Where Am I", offset 6 stays at 6, the end moves over "Am" to 8 and over the space to
        // 9, giving 6 to 9. Offset 5, the space after "Where", walks back to 0 and gives 0 to 6,
        // so a space belongs to the word before it.
        while (start > 0 && !juce::CharacterFunctions::isWhitespace (text[start - 1]))
            --start;

        auto end = offset;
        while (end < length && !juce::CharacterFunctions::isWhitespace (text[end]))
            ++end;
        while (end < length && juce::CharacterFunctions::isWhitespace (text[end]))
            ++end;

        return {start, end};
    }

    case ATK_TEXT_GRANULARITY_SENTENCE:
    case ATK_TEXT_GRANULARITY_LINE:
    case ATK_TEXT_GRANULARITY_PARAGRAPH:
    default:
        return {0, length}; // every text shown here is one short line
    }
}

// The offsets and the returned string come from one reading of the text, so they match even if the
// widget changes afterwards.
gchar* getStringAtOffset (AtkText* object, gint offset, AtkTextGranularity granularity, gint* start,
                          gint* end)
{
    const auto text = textOf (object);
    const auto span = spanAt (text, offset, granularity);

    if (start != nullptr)
        *start = span.getStart();
    if (end != nullptr)
        *end = span.getEnd();

    return copyOf (text.substring (span.getStart(), span.getEnd()));
}

gchar* getTextAtOffset (AtkText* object, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    // Translates the boundary form of the question to the granularity form. Both word boundaries
    // give the span from word start to next word start; sentence and line boundaries give the
    // whole text.
    const auto granularity =
        boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
        : boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END
            ? ATK_TEXT_GRANULARITY_WORD
            : ATK_TEXT_GRANULARITY_LINE;
    return getStringAtOffset (object, offset, granularity, start, end);
}

gint getNSelections (AtkText*)
{
    return 0;
}

/** The characters' drawn boxes in the screen's device pixels, as the component extents are. */
juce::Rectangle<int> drawnExtents (AtkText* object, gint start, gint end, AtkCoordType coordType)
{
    auto* component = componentOf (object);

    // The size is a divisor in the scale below, so a component without width or height has to be
    // turned away here.
    if (component == nullptr || component->getWidth() <= 0 || component->getHeight() <= 0)
        return {};

    // One box per character, in the component's own coordinates.
    const auto boxes = LinuxTextExtents::characterBounds (*component);
    // The start is limited first and then serves as the lower limit of the end, so a reversed
    // range becomes empty and both stay valid as indexes.
    start = juce::jlimit (0, (gint) boxes.size(), start);
    end = juce::jlimit (start, (gint) boxes.size(), end);

    juce::Rectangle<float> drawn;

    // Characters without a box of their own take no part in the union.
    for (auto i = start; i < end; ++i)
        if (const auto& box = boxes[(size_t) i]; !box.isEmpty())
            drawn = drawn.isEmpty() ? box : drawn.getUnion (box);

    if (drawn.isEmpty())
        return {};

    // getExtents() has already applied the coordinate type, so adding the scaled box to its origin
    // gives a result in the same system.
    gint x = 0, y = 0, width = 0, height = 0;
    getExtents (as<AtkComponent> (object), &x, &y, &width, &height, coordType);
    // Derived from the two sizes of the component, so it holds for whatever display scale is in
    // force. A component 100 units wide shown on 150 pixels gives 1.5, and a box at 20 with width
    // 10 lands 30 pixels in and is 15 wide.
    const auto scaleX = (float) width / (float) component->getWidth();
    const auto scaleY = (float) height / (float) component->getHeight();

    // Rounds outwards, so the whole-pixel box does not cut off a part of a glyph.
    return juce::Rectangle<float> ((float) x + drawn.getX() * scaleX, (float) y + drawn.getY() * scaleY,
                                   drawn.getWidth() * scaleX, drawn.getHeight() * scaleY)
        .getSmallestIntegerContainer();
}

void getCharacterExtents (AtkText* object, gint offset, gint* x, gint* y, gint* width, gint* height,
                          AtkCoordType coordType)
{
    // The upper bound keeps offset + 1 from overflowing. An offset refused here, or one without a
    // drawn box, is reported as four zeros.
    const auto box = offset >= 0 && offset < std::numeric_limits<gint>::max()
                         ? drawnExtents (object, offset, offset + 1, coordType)
                         : juce::Rectangle<int>();

    for (auto [out, value] : {std::pair (x, box.getX()), std::pair (y, box.getY()),
                              std::pair (width, box.getWidth()), std::pair (height, box.getHeight())})
        if (out != nullptr)
            *out = value;
}

void getRangeExtents (AtkText* object, gint start, gint end, AtkCoordType coordType, AtkTextRectangle* rect)
{
    if (rect == nullptr)
        return;

    // A negative end means up to the last character. The largest integer serves for that, because
    // drawnExtents() limits it to the number of boxes.
    const auto box =
        drawnExtents (object, start, end < 0 ? std::numeric_limits<gint>::max() : end, coordType);
    *rect = {box.getX(), box.getY(), box.getWidth(), box.getHeight()};
}

void initTextInterface (gpointer iface, gpointer)
{
    auto* text = static_cast<AtkTextIface*> (iface);
    text->get_text = getText;
    text->get_character_count = getCharacterCount;
    text->get_character_at_offset = getCharacterAtOffset;
    text->get_caret_offset = getCaretOffset;
    text->get_string_at_offset = getStringAtOffset;
    text->get_text_at_offset = getTextAtOffset;
    text->get_n_selections = getNSelections;
    text->get_character_extents = getCharacterExtents;
    text->get_range_extents = getRangeExtents;
}

//==============================================================================
void initAccessibleClass (gpointer klass, gpointer)
{
    parentClass = atkLibrary().g_type_class_peek_parentFn (klass);

    // Only the base type has a class_init. GObject starts a derived class as a copy of its
    // parent's structure, so labels, buttons, menu items, links and windows get these functions
    // without setting them.
    auto* object = static_cast<AtkObjectClass*> (klass);
    object->get_name = getName;
    object->get_description = getDescription;
    object->get_role = getRole;
    object->get_n_children = getNChildren;
    object->ref_child = refChild;
    object->get_parent = getParent;
    object->get_index_in_parent = getIndexInParent;
    object->ref_state_set = refStateSet;
}

GType accessibleType()
{
    // The static local makes the registration happen once. GLib refuses to register the same type
    // name a second time.
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneAccessibleClass);
        info.class_init = initAccessibleClass;
        // Has to cover the entry pointer after the AtkObject, since GObject allocates exactly this
        // many bytes for an instance.
        info.instance_size = sizeof (VeltraneAccessible);

        const auto t = atkLibrary().g_type_register_staticFn (atkLibrary().atk_object_get_typeFn(),
                                                              "VeltraneAccessible", &info, GTypeFlags{});
        const GInterfaceInfo component{initComponentInterface, nullptr, nullptr};
        atkLibrary().g_type_add_interface_staticFn (t, atkLibrary().atk_component_get_typeFn(), &component);
        return t;
    }();

    return type;
}

/** Labels: the text they show. */
GType labelType()
{
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneAccessibleClass);
        info.instance_size = sizeof (VeltraneAccessible);

        // Derives from the base type, so a label has the component interface as well as the text
        // interface added here.
        const auto t = atkLibrary().g_type_register_staticFn (accessibleType(), "VeltraneAccessibleLabel",
                                                              &info, GTypeFlags{});
        const GInterfaceInfo text{initTextInterface, nullptr, nullptr};
        atkLibrary().g_type_add_interface_staticFn (t, atkLibrary().atk_text_get_typeFn(), &text);
        return t;
    }();

    return type;
}

/** Buttons: the text they show and their actions. */
GType controlType()
{
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneAccessibleClass);
        info.instance_size = sizeof (VeltraneAccessible);

        // Derives from the label type, so a button answers the component, text and action
        // interfaces while only the last is added here.
        const auto t = atkLibrary().g_type_register_staticFn (labelType(), "VeltraneAccessibleControl", &info,
                                                              GTypeFlags{});
        const GInterfaceInfo action{initActionInterface, nullptr, nullptr};
        atkLibrary().g_type_add_interface_staticFn (t, atkLibrary().atk_action_get_typeFn(), &action);
        return t;
    }();

    return type;
}

/** Menu items: their actions. */
GType menuItemType()
{
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneAccessibleClass);
        info.instance_size = sizeof (VeltraneAccessible);

        // Derives from the base type and not from the label type, so a menu item offers no text
        // interface and is read by its name.
        const auto t = atkLibrary().g_type_register_staticFn (accessibleType(), "VeltraneAccessibleMenuItem",
                                                              &info, GTypeFlags{});
        const GInterfaceInfo action{initActionInterface, nullptr, nullptr};
        atkLibrary().g_type_add_interface_staticFn (t, atkLibrary().atk_action_get_typeFn(), &action);
        return t;
    }();

    return type;
}

/** Links: buttons with the address they open. */
GType linkType()
{
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneAccessibleClass);
        info.instance_size = sizeof (VeltraneAccessible);

        const auto t = atkLibrary().g_type_register_staticFn (controlType(), "VeltraneAccessibleLink", &info,
                                                              GTypeFlags{});
        // The third field reaches the init function as interface data. It hands over
        // componentOf(), which is local to this file, so that the hyperlink code can get from an
        // instance to its component.
        const GInterfaceInfo hyperlink{LinuxAtkHyperlink::initImplementation, nullptr,
                                       reinterpret_cast<gpointer> (&componentOf)};
        atkLibrary().g_type_add_interface_staticFn (t, atkLibrary().atk_hyperlink_impl_get_typeFn(),
                                                    &hyperlink);
        return t;
    }();

    return type;
}

/** Windows: what atk-bridge hears their activation from. */
GType windowType()
{
    static const GType type = []
    {
        GTypeInfo info{};
        info.class_size = sizeof (VeltraneAccessibleClass);
        info.instance_size = sizeof (VeltraneAccessible);

        const auto t = atkLibrary().g_type_register_staticFn (accessibleType(), "VeltraneAccessibleWindow",
                                                              &info, GTypeFlags{});
        // No functions to fill in: the interface is added for the signals that come with it,
        // "activate" and "deactivate", which updateActiveWindow() emits.
        const GInterfaceInfo window{nullptr, nullptr, nullptr};
        atkLibrary().g_type_add_interface_staticFn (t, atkLibrary().atk_window_get_typeFn(), &window);
        return t;
    }();

    return type;
}

//==============================================================================
// The utility class: how the bridge finds our root and hears our signals. A
// toolkit provides these; without the listeners no event would leave.
AtkObject* utilGetRoot()
{
    // Borrowed, as ATK's get_root gives no reference away.
    return currentTree != nullptr ? currentTree->getRoot() : nullptr;
}

const gchar* utilToolkitName()
{
    return "JUCE";
}

const gchar* utilToolkitVersion()
{
    return JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (JUCE_MINOR_VERSION) "." JUCE_STRINGIFY (
        JUCE_BUILDNUMBER);
}

// GLib needs both numbers to remove a hook, while ATK gives the listener's owner a single id. This
// is what the id stands for.
struct EmissionHook
{
    guint signalId;
    gulong hookId;
};

std::map<guint, EmissionHook>& emissionHooks()
{
    static std::map<guint, EmissionHook> hooks;
    return hooks;
}

/** Event types read "toolkit:type:signal", e.g. "Gtk:AtkObject:state-change". */
guint utilAddGlobalEventListener (GSignalEmissionHook listener, const gchar* eventType)
{
    // Raised before use, so the first id is 1 and 0 is left to mean that no listener was added.
    static guint lastId = 0;

    const auto parts = juce::StringArray::fromTokens (juce::CharPointer_UTF8 (eventType), ":", "");

    if (parts.size() < 3)
        return 0;

    // Finds only types that are already registered. installUtility() references the classes
    // beforehand for this reason.
    const auto type = atkLibrary().g_type_from_nameFn (parts[1].toRawUTF8());

    if (type == 0)
        return 0;

    const auto signalId = atkLibrary().g_signal_lookupFn (parts[2].toRawUTF8(), type);

    if (signalId == 0)
        return 0;

    // Detail 0 hooks every detail of the signal, so one "state-change" listener hears focused,
    // active and the rest. The copied event type is the data passed to the listener, and GLib
    // frees it with the given function when the hook goes.
    const auto hookId = atkLibrary().g_signal_add_emission_hookFn (
        signalId, 0, listener, atkLibrary().g_strdupFn (eventType), atkLibrary().g_freeFn);
    emissionHooks()[++lastId] = {signalId, hookId};
    return lastId;
}

void utilRemoveGlobalEventListener (guint listenerId)
{
    // An unknown id, or one already removed, is passed over.
    const auto found = emissionHooks().find (listenerId);

    if (found == emissionHooks().end())
        return;

    atkLibrary().g_signal_remove_emission_hookFn (found->second.signalId, found->second.hookId);
    emissionHooks().erase (found);
}

/** The interfaces a component's object offers. */
GType typeFor (juce::Component* component)
{
    // No component means the root. The type is fixed when the object is made, so a component that
    // changes kind later keeps the interfaces it started with.
    if (component == nullptr)
        return accessibleType();

    // Comes first: whatever else a component on the desktop is, it has to be able to emit the
    // window signals.
    if (component->isOnDesktop())
        return windowType();

    // Must come before the button test, because a HyperlinkButton is also a Button and would
    // otherwise lose its link interface.
    if (dynamic_cast<juce::HyperlinkButton*> (component) != nullptr)
        return linkType();

    if (dynamic_cast<juce::Button*> (component) != nullptr)
        return controlType();

    if (auto* handler = handlerOf (component);
        handler != nullptr && exposedRoleOf (*component, *handler) == juce::AccessibilityRole::menuItem)
        return menuItemType();

    return showsText (*component) ? labelType() : accessibleType();
}

// Replaces functions in ATK's shared utility class, so the effect is process-wide and not tied to
// one tree. Running it again for another tree sets the same functions.
void installUtility()
{
    // Class structures live as long as the type system; this reference is never given back.
    auto* util =
        static_cast<AtkUtilClass*> (atkLibrary().g_type_class_refFn (atkLibrary().atk_util_get_typeFn()));
    util->get_root = utilGetRoot;
    util->get_toolkit_name = utilToolkitName;
    util->get_toolkit_version = utilToolkitVersion;
    util->add_global_event_listener = utilAddGlobalEventListener;
    util->remove_global_event_listener = utilRemoveGlobalEventListener;

    // The bridge looks the signals up by their types' names when it adds its
    // listeners; an interface's signals exist once a class implementing it does.
    atkLibrary().g_type_class_refFn (controlType());
    atkLibrary().g_type_class_refFn (windowType());
    atkLibrary().g_type_class_refFn (linkType());
}
} // namespace

//==============================================================================
LinuxAtkTree::LinuxAtkTree()
{
    installUtility();

    // Made before currentTree is set, so that utilGetRoot() cannot reach a tree whose root is
    // still missing.
    rootEntry = &makeEntry (nullptr);
    currentTree = this;
    // The focus at this moment is the starting point against which globalFocusChanged() detects a
    // change.
    lastFocused = juce::Component::getCurrentlyFocusedComponent();
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // The windows there are now are no news.
    for (auto* window : windows())
    {
        // The size before the append is the index the window is about to get, which keeps
        // byWindowIndex and shownWindows in step.
        keepWindow ((int) shownWindows.size(), objectFor (window));
        shownWindows.emplace_back (window);
    }

    // A window that already has the desktop's focus is told once the bridge is up.
    triggerAsyncUpdate();

    // The framework misses the loss of the desktop's focus when the window
    // manager gives it to another program's window: it is looked at again and again.
    startTimer (250);
}

LinuxAtkTree::~LinuxAtkTree()
{
    // All sources of callbacks are stopped first, so none arrives while the entries are being
    // taken apart.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    cancelPendingUpdate();
    stopTimer();
    forgetWindows();

    // A tree created later may have taken over as the current one, and then it must stay in place.
    if (currentTree == this)
        currentTree = nullptr;

    // The bridge may keep references past this point; the objects answer as defunct.
    for (auto& entry : entries)
    {
        if (auto* component = entry->component.getComponent())
            component->removeComponentListener (this);

        if (auto* button = dynamic_cast<juce::Button*> (entry->component.getComponent()))
            button->removeListener (this);

        // Cut before the reference is given back: an object that others still hold would otherwise
        // point to a freed entry.
        static_cast<VeltraneAccessible*> (static_cast<void*> (entry->object))->entry = nullptr;
        atkLibrary().g_object_unrefFn (entry->object);
    }
}

AtkObject* LinuxAtkTree::getRoot() const noexcept
{
    return rootEntry->object;
}

LinuxAtkTree* LinuxAtkTree::getCurrent() noexcept
{
    return currentTree;
}

// Makes the object and its entry and links them both ways; a null component makes the root.
// Callers go through objectFor() for components, so that a living component does not get a second
// object.
LinuxAtkTree::Entry& LinuxAtkTree::makeEntry (juce::Component* component)
{
    auto entry = std::make_unique<Entry>();
    entry->tree = this;
    entry->component = component;
    entry->isRoot = component == nullptr;

    entry->object = static_cast<AtkObject*> (atkLibrary().g_object_newFn (typeFor (component), nullptr));
    // Until this is set, entryOf() gives null for the object and it would answer as defunct.
    static_cast<VeltraneAccessible*> (static_cast<void*> (entry->object))->entry = entry.get();
    atkLibrary().atk_object_initializeFn (entry->object, nullptr);

    // The state at creation counts as already sent, so the first sendChanges() reports only what
    // changed after the object came into being.
    entry->sentName = nameOf (*entry);
    entry->sentDescription = descriptionOf (*entry);
    entry->sentText = shownTextOf (component);

    // A click is what changes what widgets show here.
    if (auto* button = dynamic_cast<juce::Button*> (component))
        button->addListener (this);

    if (component != nullptr)
        component->addComponentListener (this);

    // Taken before the move. The entry itself stays where it is on the heap; only its owner
    // changes.
    auto& made = *entry;
    entries.push_back (std::move (entry));

    // Overwrites a mapping left by a deleted component at the same address. The root has no
    // component and is not listed.
    if (component != nullptr)
        byComponent[component] = &made;

    return made;
}

// Returns a borrowed pointer, and null for a null component or one that is not exposed, so callers
// can pass whatever a SafePointer gives them but must check the result. Makes the entry on first
// use.
AtkObject* LinuxAtkTree::objectFor (juce::Component* component)
{
    if (component == nullptr || !isExposed (*component))
        return nullptr;

    const auto found = byComponent.find (component);

    // A component made at the address of a deleted one gets an object of its own.
    if (found != byComponent.end() && found->second->component.getComponent() == component)
        return found->second->object;

    return makeEntry (component).object;
}

// Searches only the entries made so far and makes none. populate() has to run first if the whole
// tree is to be searched.
AtkObject* LinuxAtkTree::findObject (const std::function<bool (AtkObject*)>& accepts) const
{
    for (const auto& entry : entries)
        if (accepts (entry->object))
            return entry->object;

    return nullptr;
}

// Gives every exposed component under the windows an object. It works through a list of pending
// components, not by recursion, and asking objectFor() is what makes each entry.
void LinuxAtkTree::populate()
{
    std::vector<juce::Component*> pending = windows();

    while (!pending.empty())
    {
        auto* component = pending.back();
        pending.pop_back();

        if (objectFor (component) == nullptr)
            continue;

        for (auto* child : exposedChildrenOf (*component))
            pending.push_back (child);
    }
}

// Compares each living entry with what was last sent and signals the differences. The pass for the
// clicked widget must run first, as it needs the old sentText values that the second loop
// overwrites. If several widgets changed, the last one in entry order is the one told.
void LinuxAtkTree::sendChanges()
{
    // What a click changed elsewhere is told by the clicked widget, which has the focus.
    if (auto* clicked = std::exchange (lastClicked, nullptr).getComponent())
        if (const auto found = byComponent.find (clicked);
            found != byComponent.end() && found->second->component.getComponent() == clicked)
            for (auto& entry : entries)
                if (entry.get() != found->second && !entry->isRoot && entry->component != nullptr)
                    if (const auto text = shownTextOf (entry->component.getComponent());
                        text != entry->sentText)
                        found->second->toldChange = nameOf (*entry) + ": " + text;

    for (auto& entry : entries)
    {
        // An entry whose component was deleted has nothing to compare; releaseGone() deals with
        // it.
        if (entry->isRoot || entry->component == nullptr)
            continue;

        if (const auto name = nameOf (*entry); name != entry->sentName)
        {
            entry->sentName = name;
            atkLibrary().g_object_notifyFn (as<GObject> (entry->object), "accessible-name");
        }

        // Also picks up a toldChange set just above: the clicked widget's description differs now,
        // so a reader hears of a change that happened in another widget.
        if (const auto description = descriptionOf (*entry); description != entry->sentDescription)
        {
            entry->sentDescription = description;
            atkLibrary().g_object_notifyFn (as<GObject> (entry->object), "accessible-description");
        }

        if (const auto text = shownTextOf (entry->component.getComponent()); text != entry->sentText)
        {
            // Updated even for objects without the text interface, because the clicked-widget pass
            // compares this field for every kind of widget.
            const auto old = std::exchange (entry->sentText, text);

            if (isInstanceOf (entry->object, atkLibrary().atk_text_get_typeFn()))
            {
                // The whole text is replaced, not the differing part. Going from "INSTALL" to
                // "DOWNLOAD" sends a removal at 0 of 7 characters, then an insertion at 0 of 8.
                // Lengths are in characters, the strings in UTF-8.
                atkLibrary().g_signal_emit_by_nameFn (entry->object, "text-remove", 0, old.length(),
                                                      old.toRawUTF8());
                atkLibrary().g_signal_emit_by_nameFn (entry->object, "text-insert", 0, text.length(),
                                                      text.toRawUTF8());
            }
        }
    }
}

// When the active window changed as well, updateActiveWindow() has told the focus already and
// returns true; going on would announce it twice.
void LinuxAtkTree::globalFocusChanged (juce::Component* focused)
{
    if (updateActiveWindow())
        return;

    // The framework keeps the focus on a component that wants none when a click lands there.
    auto* previous = lastFocused.getComponent();
    lastFocused = focused;

    if (previous == focused)
        return;

    // The loss is told before the gain, so two objects are not announced as focused at once.
    // Either side may have no object and is then skipped.
    if (auto* object = objectFor (previous))
        atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_FOCUSED, FALSE);

    if (auto* object = objectFor (focused))
        atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_FOCUSED, TRUE);
}

void LinuxAtkTree::buttonClicked (juce::Button* button)
{
    // Held weakly until sendChanges() takes it out. Several clicks before that update leave only
    // the last one.
    lastClicked = button;

    // After every listener has run, the panel's own included.
    triggerAsyncUpdate();
}

void LinuxAtkTree::componentBeingDeleted (juce::Component&)
{
    // Half destroyed now: its object goes once the deletion is over.
    triggerAsyncUpdate();
}

// Lets go of entries whose component has been deleted. It must run after the deletion has
// finished, since the SafePointer being null is the only sign it looks for.
void LinuxAtkTree::releaseGone()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        auto& entry = **it;

        if (entry.isRoot || entry.component != nullptr)
        {
            ++it;
            continue;
        }

        // Searched by value, because the deleted component's address is no longer known. If that
        // address already belongs to a new component, its mapping points to another entry and is
        // kept.
        for (auto found = byComponent.begin(); found != byComponent.end();)
            found = found->second == &entry ? byComponent.erase (found) : std::next (found);

        // From here on it answers as defunct; the bridge's last reference frees it.
        static_cast<VeltraneAccessible*> (static_cast<void*> (entry.object))->entry = nullptr;
        // Sent after the entry is cut off, so a listener that asks back gets the defunct state,
        // and before the reference is dropped, so the object is alive during the signal.
        atkLibrary().atk_object_notify_state_changeFn (entry.object, ATK_STATE_DEFUNCT, TRUE);
        atkLibrary().g_object_unrefFn (entry.object);
        // Frees the entry, so the reference to it above must not be used after this.
        it = entries.erase (it);
    }
}

// Reached from the constructor, from clicks and from deletions. Requests made before it runs are
// merged into one pass.
void LinuxAtkTree::handleAsyncUpdate()
{
    updateActiveWindow();
    sendChanges();
    releaseGone();
}

// Polls what no listener here reports: the active window, the list of windows and the menu
// highlight. The last one also decides how soon the next look comes.
void LinuxAtkTree::timerCallback()
{
    updateActiveWindow();
    updateWindows();
    const bool menuShown = updateMenuHighlight();

    // A menu's highlight moves with every arrow key: looked at often while one is shown.
    startTimer (menuShown ? 40 : 250);
}

// The objects of the windows last announced, kept until their removal is told:
// a gone window's entry may be let go before then.
void LinuxAtkTree::keepWindow (int index, AtkObject* object)
{
    // Takes a reference of its own, released in forgetWindows(). A null object leaves no entry for
    // the index, which updateWindows() allows for when it looks one up.
    if (object != nullptr)
        byWindowIndex[index] = static_cast<AtkObject*> (atkLibrary().g_object_refFn (object));
}

// Clears both records together, since an index in one refers to the position in the other.
void LinuxAtkTree::forgetWindows()
{
    for (auto& [index, object] : byWindowIndex)
        atkLibrary().g_object_unrefFn (object);

    byWindowIndex.clear();
    shownWindows.clear();
}

void LinuxAtkTree::updateWindows()
{
    std::vector<juce::Component*> now = windows();
    std::vector<juce::Component*> before;

    // A window deleted since the last look becomes null here. Null is not found in the current
    // list, so its removal is told like that of a hidden window.
    for (auto& window : shownWindows)
        before.push_back (window.getComponent());

    // The order counts too. Windows that merely swapped places cause no signals below, but their
    // indexes are recorded anew.
    if (now == before)
        return;

    // Gone ones first, by their last index; then the new ones where they are now.
    for (int i = (int) before.size(); --i >= 0;)
        if (std::find (now.begin(), now.end(), before[(size_t) i]) == now.end())
            if (auto found = byWindowIndex.find (i); found != byWindowIndex.end())
                if (auto* object = found->second)
                    atkLibrary().g_signal_emit_by_nameFn (getRoot(), "children-changed::remove", i, object);

    // Only after the removals are told: these references are what keeps the object of a deleted
    // window alive for the signal.
    forgetWindows();

    for (size_t i = 0; i < now.size(); ++i)
    {
        auto* object = objectFor (now[i]);
        shownWindows.emplace_back (now[i]);
        keepWindow ((int) i, object);

        if (std::find (before.begin(), before.end(), now[i]) == before.end() && object != nullptr)
        {
            // Gives the contents of the new window their objects before its arrival is announced.
            populate();
            atkLibrary().g_signal_emit_by_nameFn (getRoot(), "children-changed::add", (gint) i, object);
        }
    }
}

// Tells a menu's highlight as focus and returns whether a menu is shown. With several menus open,
// as with a submenu, the last one with a highlighted item wins; if none has one, the first menu
// itself holds the focus.
bool LinuxAtkTree::updateMenuHighlight()
{
    juce::Component* holder = nullptr;

    for (auto* window : windows())
        if (isPopupMenu (window))
            if (auto* highlighted = highlightedItemOf (*window); highlighted != nullptr || holder == nullptr)
                holder = highlighted != nullptr ? highlighted : window;

    auto* previous = lastHighlighted.getComponent();

    // Both pointers are also null when the highlighted item was deleted together with its menu.
    // menuHadFocus tells that case from having had no menu at all, and lets the focus be given
    // back below.
    if (previous == holder && (holder != nullptr || !menuHadFocus))
        return holder != nullptr;

    lastHighlighted = holder;

    if (auto* object = objectFor (previous))
        atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_FOCUSED, FALSE);

    if (auto* object = objectFor (holder))
        atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_FOCUSED, TRUE);

    // A closed menu gives the focus back to where the keyboard's is: told again, as a toolkit does.
    if (holder == nullptr && std::exchange (menuHadFocus, false))
        if (auto* object = objectFor (juce::Component::getCurrentlyFocusedComponent()))
            atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_FOCUSED, TRUE);

    menuHadFocus = holder != nullptr;
    return menuHadFocus;
}

// Compares the window that has the desktop's focus with the last one told and announces the
// change. Returns true only when it has also announced the focused widget, which tells
// globalFocusChanged() to do nothing more.
bool LinuxAtkTree::updateActiveWindow()
{
    juce::Component* focusedWindow = nullptr;

    for (auto* window : windows())
        if (auto* peer = window->getPeer(); peer != nullptr && peer->isFocused())
            focusedWindow = window;

    // Null if that window has been deleted, in which case no deactivation is sent for it.
    auto* previous = activeWindow.getComponent();

    if (previous == focusedWindow)
        return false;

    activeWindow = focusedWindow;

    if (auto* object = objectFor (previous))
    {
        atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_ACTIVE, FALSE);
        atkLibrary().g_signal_emit_by_nameFn (object, "deactivate");
    }

    auto* object = objectFor (focusedWindow);

    // No window of this program has the focus now. The deactivation above was all there was to
    // tell.
    if (object == nullptr)
        return false;

    // A screen reader says where the focus is in a window it has just been told of.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* focusedObject = focusedWindow->isParentOf (focused) ? objectFor (focused) : nullptr;

    if (auto* before = objectFor (lastFocused.getComponent()); before != nullptr && before != focusedObject)
        atkLibrary().atk_object_notify_state_changeFn (before, ATK_STATE_FOCUSED, FALSE);

    atkLibrary().atk_object_notify_state_changeFn (object, ATK_STATE_ACTIVE, TRUE);
    atkLibrary().g_signal_emit_by_nameFn (object, "activate");

    // The focus lies outside this window or on something without an object; false leaves the focus
    // change to the caller.
    if (focusedObject == nullptr)
        return false;

    // Recorded so that a later globalFocusChanged() for the same component finds no difference.
    lastFocused = focused;
    atkLibrary().atk_object_notify_state_changeFn (focusedObject, ATK_STATE_FOCUSED, TRUE);
    return true;
}

} // namespace veltrane
