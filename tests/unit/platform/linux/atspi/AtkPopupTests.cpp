// A context menu on the bus: a popup menu of its own under the application,
// announced as it opens, with its items' names (those that cannot be chosen
// too), whether each can be chosen, the one action that chooses it, and the
// highlight told as focus.

#include "ApplicationFixture.h"
#include "LaunchFailureWindow.h"
#include "platform/linux/atspi/LinuxAtkTree.h"

#include <string>
#include <vector>

namespace
{
std::vector<std::string> heard;

void onStateChange (AtkObject* object, const gchar* state, gboolean set, gpointer)
{
    // The focus only: whether the menu's window is active depends on the window manager.
    if (std::string (state) != "focused")
        return;

    const std::string name = atk_object_get_name (object);
    heard.push_back ((name.empty() ? atk_role_get_name (atk_object_get_role (object)) : name) + " " + state +
                     (set ? " on" : " off"));
}

void onChildrenChanged (AtkObject*, guint index, gpointer child, gpointer)
{
    heard.push_back ("add " + std::to_string (index) + " " +
                     atk_role_get_name (atk_object_get_role (static_cast<AtkObject*> (child))));
    // What the window tells as it opens, too.
    g_signal_connect (child, "state-change", G_CALLBACK (onStateChange), nullptr);
}

bool hasState (AtkObject* object, AtkStateType state)
{
    auto* states = atk_object_ref_state_set (object);
    const bool found = atk_state_set_contains_state (states, state);
    g_object_unref (states);
    return found;
}

class AtkPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        heard.clear();
        window.setSize (200, 100);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        tree = std::make_unique<veltrane::LinuxAtkTree>();
        tree->populate();
        veltrane::test::runPendingMessages();
        g_signal_connect (tree->getRoot(), "children-changed::add", G_CALLBACK (onChildrenChanged), nullptr);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        veltrane::test::dispatchUntil ([] { return false; }, 100);
        tree.reset();
        window.removeFromDesktop();
    }

    AtkObject* menuObject()
    {
        auto* root = tree->getRoot();
        if (atk_object_get_n_accessible_children (root) < 2)
            return nullptr;
        auto* menu = atk_object_ref_accessible_child (root, 1);
        g_object_unref (menu);
        return menu;
    }

    veltrane::test::ScopedStandaloneProcess standalone;
    juce::TopLevelWindow window{"Menu owner", false};
    std::unique_ptr<veltrane::LinuxAtkTree> tree;
};
} // namespace

TEST_F (AtkPopupTest, AnOpenedMenuIsAnnouncedWithItsItemsAndItsHighlightIsToldAsFocus)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Open in Browser");
    menu.addItem (2, "Copy Address");
    menu.addItem (3, "Unavailable", false);
    int chosen = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window),
                        [&] (int id) { chosen = id; });

    ASSERT_TRUE (veltrane::test::dispatchUntil ([&] { return heard.size() >= 2; }, 5000));
    // Until an item is highlighted the menu itself has the focus, so that it is spoken as it opens.
    EXPECT_EQ (heard, (std::vector<std::string>{"add 1 popup menu", "popup menu focused on"}));

    auto* popup = menuObject();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (atk_object_get_role (popup), ATK_ROLE_POPUP_MENU);
    // The framework names every menu window "menu": its role says that already.
    EXPECT_STREQ (atk_object_get_name (popup), "");
    EXPECT_TRUE (hasState (popup, ATK_STATE_FOCUSED));
    // All three, as the menu shows them: the framework alone leaves out the one that cannot be chosen.
    ASSERT_EQ (atk_object_get_n_accessible_children (popup), 3);

    AtkObject* items[2] = {};

    for (int i = 0; i < 2; ++i)
    {
        items[i] = atk_object_ref_accessible_child (popup, i);
        g_object_unref (items[i]);
        g_signal_connect (items[i], "state-change", G_CALLBACK (onStateChange), nullptr);
        EXPECT_EQ (atk_object_get_role (items[i]), ATK_ROLE_MENU_ITEM);
        ASSERT_TRUE (ATK_IS_ACTION (items[i]));
    }

    EXPECT_STREQ (atk_object_get_name (items[0]), "Open in Browser");
    EXPECT_STREQ (atk_object_get_name (items[1]), "Copy Address");

    // The greyed item is a menu item that is not enabled, with nothing to do.
    auto* unavailable = atk_object_ref_accessible_child (popup, 2);
    g_object_unref (unavailable);
    EXPECT_EQ (atk_object_get_role (unavailable), ATK_ROLE_MENU_ITEM);
    EXPECT_STREQ (atk_object_get_name (unavailable), "Unavailable");
    EXPECT_FALSE (hasState (unavailable, ATK_STATE_ENABLED));
    EXPECT_FALSE (hasState (unavailable, ATK_STATE_SENSITIVE));
    EXPECT_TRUE (hasState (unavailable, ATK_STATE_SHOWING));
    ASSERT_TRUE (ATK_IS_ACTION (unavailable));
    EXPECT_EQ (atk_action_get_n_actions (ATK_ACTION (unavailable)), 0);
    EXPECT_FALSE (atk_action_do_action (ATK_ACTION (unavailable), 0));

    // Each can be chosen, which is its one action (the framework's toggle and focus only move the highlight).
    for (auto* item : items)
    {
        EXPECT_TRUE (hasState (item, ATK_STATE_ENABLED));
        EXPECT_FALSE (hasState (item, ATK_STATE_FOCUSED));
        ASSERT_EQ (atk_action_get_n_actions (ATK_ACTION (item)), 1);
        EXPECT_STREQ (atk_action_get_name (ATK_ACTION (item), 0), "click");
    }

    // The highlight, as the arrow keys move it.
    heard.clear();
    juce::Component::SafePointer<juce::Component> itemComponent;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &window)
            for (auto* child : c->getChildren())
                if (child->getAccessibilityHandler() != nullptr &&
                    child->getAccessibilityHandler()->getTitle() == "Copy Address")
                    itemComponent = child;

    ASSERT_NE (itemComponent.getComponent(), nullptr);
    itemComponent->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::focus);
    ASSERT_TRUE (veltrane::test::dispatchUntil ([&] { return !heard.empty(); }, 5000));
    EXPECT_EQ (heard, (std::vector<std::string>{"popup menu focused off", "Copy Address focused on"}));
    EXPECT_TRUE (hasState (items[1], ATK_STATE_FOCUSED));
    EXPECT_FALSE (hasState (popup, ATK_STATE_FOCUSED));

    // Its action chooses it.
    EXPECT_TRUE (atk_action_do_action (ATK_ACTION (items[1]), 0));
    EXPECT_TRUE (veltrane::test::dispatchUntil ([&] { return chosen != -1; }, 5000));
    EXPECT_EQ (chosen, 2);
}

TEST_F (AtkPopupTest, TheFailureWindowIsAnnouncedAsADialogWithItsMessageAndButtons)
{
    veltrane::LaunchFailureWindow failure ("https://example.org/page", window, nullptr);

    ASSERT_TRUE (veltrane::test::dispatchUntil ([&] { return !heard.empty(); }, 5000));
    EXPECT_EQ (heard, (std::vector<std::string>{"add 1 dialog"}));

    auto* dialog = menuObject();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (juce::String (atk_object_get_name (dialog)), veltrane::LaunchFailureWindow::titleText());

    // Under its content: the message as a label, the address, and the two buttons.
    ASSERT_EQ (atk_object_get_n_accessible_children (dialog), 1);
    auto* content = atk_object_ref_accessible_child (dialog, 0);
    std::vector<std::string> seen;

    for (int i = 0; i < atk_object_get_n_accessible_children (content); ++i)
    {
        auto* child = atk_object_ref_accessible_child (content, i);
        auto text = ATK_IS_TEXT (child) ? atk_text_get_text (ATK_TEXT (child), 0, -1) : nullptr;
        seen.push_back (std::string (atk_role_get_name (atk_object_get_role (child))) + " " +
                        (text != nullptr ? text : atk_object_get_name (child)));
        g_free (text);
        g_object_unref (child);
    }

    g_object_unref (content);
    EXPECT_EQ (
        seen, (std::vector<std::string>{"label " + veltrane::LaunchFailureWindow::messageText().toStdString(),
                                        "static Address", "push button Copy Address", "push button Close"}));
}
