#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atk/atk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrane
{

/** The framework's accessibility tree as ATK objects, which the AT-SPI
    bridge (atk-bridge) puts on the accessibility bus.

    Every object stands for one component and asks that component's
    accessibility handler afresh on each call, so it never goes stale; once
    the component is gone the object answers as defunct and empty. The tree
    is the application object, its desktop windows, and under each the
    components that have something to tell, in child order. The framework
    sends no accessibility events on Linux, so this tree sends them itself:
    focus when the keyboard focus moves, a window's activation when it gains
    or loses the desktop's focus (then where the focus is in it), and name,
    description and shown text when a click has changed them. What a click
    changed in another widget becomes the clicked widget's description, which
    a screen reader speaks at once: Orca presents no change elsewhere.

    Everything runs on the message thread: the bridge calls in from GLib
    sources that the message thread dispatches. */
class LinuxAtkTree final : private juce::FocusChangeListener,
                           private juce::Button::Listener,
                           private juce::ComponentListener,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    LinuxAtkTree();
    ~LinuxAtkTree() override;

    /** The application object: the root that the bridge registers. */
    AtkObject* getRoot() const noexcept;

    /** The object of a component, made on first use; nullptr when the
        component has nothing to tell a screen reader. */
    AtkObject* objectFor (juce::Component*);

    /** The first object made so far that the predicate accepts, or nullptr. */
    AtkObject* findObject (const std::function<bool (AtkObject*)>& accepts) const;

    /** Makes the objects of every window and what it holds. */
    void populate();

    /** Sends what changed since the last look: names, descriptions, shown texts. */
    void sendChanges();

    /** Lets go of the objects of components that are gone (a closed menu's):
        each says it is defunct and is freed once the bridge is done with it. */
    void releaseGone();

    /** How many objects the tree holds, the root's included. */
    size_t size() const noexcept { return entries.size(); }

    /** The tree whose root the ATK utility hands out, if any. */
    static LinuxAtkTree* getCurrent() noexcept;

    struct Entry;

private:
    void globalFocusChanged (juce::Component*) override;
    void buttonClicked (juce::Button*) override;
    void componentBeingDeleted (juce::Component&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void updateWindows();
    void keepWindow (int index, AtkObject*);
    void forgetWindows();
    bool updateMenuHighlight(); // true while a menu is shown

    Entry& makeEntry (juce::Component*);
    bool updateActiveWindow(); // true when it has told the focus too

    std::vector<std::unique_ptr<Entry>> entries;
    std::map<juce::Component*, Entry*> byComponent;
    Entry* rootEntry = nullptr;
    juce::Component::SafePointer<juce::Component> lastFocused;
    juce::Component::SafePointer<juce::Component> activeWindow;
    juce::Component::SafePointer<juce::Button> lastClicked;
    juce::Component::SafePointer<juce::Component> lastHighlighted; // a menu or its highlighted item
    bool menuHadFocus = false;
    std::vector<juce::Component::SafePointer<juce::Component>> shownWindows;
    std::map<int, AtkObject*> byWindowIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxAtkTree)
};

} // namespace veltrane
