#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace qlw
{

// One piece of the document kept in a value tree, with the undo manager its
// edits go through and a broadcaster that tells listeners it has changed.
//
// The wrapper broadcasts by itself only when a property of its own top node
// changes, when its content is replaced or re-pointed, and when a listener is
// added through addListenerAndNotify. Changes inside the rows are broadcast by
// the subclasses' setters, so a row edit sends exactly the broadcasts its setter
// makes. Message thread only.
class ValueTreeWrapper : public juce::ValueTree::Listener,
                         public juce::ChangeBroadcaster
{
public:
    ValueTreeWrapper (juce::ValueTree tree, juce::UndoManager* undoManager);
    ~ValueTreeWrapper() override;

    // Registers the listener and broadcasts, so it is called back once and can read the current state.
    void addListenerAndNotify (juce::ChangeListener* listener);

    juce::ValueTree& getState() { return state; }

    // Copies the source's properties and children into the wrapped tree through the
    // undo manager, then broadcasts. The wrapped tree stays the same object, so other
    // handles to it and their listeners keep working.
    void replaceState (const juce::ValueTree& source);

    // The same for a tree handed over: when neither it nor any of its rows is
    // held anywhere else, its rows are moved over rather than copied, so a
    // list of thousands of rows read from a document is made once.
    void replaceState (juce::ValueTree&& source);

    // Wraps another tree from now on, then broadcasts.
    void setState (juce::ValueTree tree);

    juce::ValueTree copyState() const;
    juce::String toXmlString() const;
    std::unique_ptr<juce::XmlElement> createXml() const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

protected:
    juce::ValueTree state;
    juce::UndoManager* undoManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeWrapper)
};

} // namespace qlw
