#include "qlw/utility/ValueTreeWrapper.h"

#include <algorithm>
#include <vector>

namespace qlw
{

ValueTreeWrapper::ValueTreeWrapper (juce::ValueTree tree, juce::UndoManager* um)
    : state (std::move (tree)), undoManager (um)
{
    state.addListener (this);
}

ValueTreeWrapper::~ValueTreeWrapper()
{
    state.removeListener (this);
    undoManager = nullptr;
    state = {};
}

void ValueTreeWrapper::addListenerAndNotify (juce::ChangeListener* listener)
{
    addChangeListener (listener);
    sendChangeMessage();
}

void ValueTreeWrapper::replaceState (const juce::ValueTree& source)
{
    // An invalid source would make the framework strip every property and row:
    // a list that is missing from a document must not wipe the one in memory.
    if (! source.isValid() || ! state.isValid())
        return;

    // Copying a tree onto itself would remove its rows before copying them back.
    if (source != state)
        state.copyPropertiesAndChildrenFrom (source, undoManager);

    sendChangeMessage();
}

void ValueTreeWrapper::replaceState (juce::ValueTree&& source)
{
    const auto heldElsewhere = [&source]
    {
        if (source.getReferenceCount() > 1)
            return true;

        // Each row counts its parent's reference and the handle looking at it.
        return std::any_of (source.begin(), source.end(), [] (const juce::ValueTree& row) { return row.getReferenceCount() > 2; });
    };

    if (! source.isValid() || ! state.isValid() || source == state || heldElsewhere())
    {
        replaceState (static_cast<const juce::ValueTree&> (source));
        return;
    }

    std::vector<juce::ValueTree> rows (source.begin(), source.end());
    source.removeAllChildren (nullptr);

    // As copyPropertiesAndChildrenFrom does it: the properties, then the rows.
    state.copyPropertiesFrom (source, undoManager);
    state.removeAllChildren (undoManager);
    for (const auto& row : rows)
        state.appendChild (row, undoManager);

    source = {};
    sendChangeMessage();
}

void ValueTreeWrapper::setState (juce::ValueTree tree)
{
    state.removeListener (this);
    state = std::move (tree);
    state.addListener (this);
    sendChangeMessage();
}

juce::ValueTree ValueTreeWrapper::copyState() const
{
    return state.createCopy();
}

juce::String ValueTreeWrapper::toXmlString() const
{
    return state.toXmlString();
}

std::unique_ptr<juce::XmlElement> ValueTreeWrapper::createXml() const
{
    return state.createXml();
}

void ValueTreeWrapper::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Row properties arrive here too; the row setters broadcast those themselves.
    if (tree == state)
        sendChangeMessage();
}

} // namespace qlw
