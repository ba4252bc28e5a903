#include "qlw/utility/ValueTreeWrapper.h"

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
