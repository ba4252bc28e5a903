// Undo, the document text, and the watcher that tells the musician's edits
// from the host's. Message thread, but the watcher's parameter callbacks run on any.

#include "model/Controller.h"

#include "plugin/VexmoreShared.h"

#include <functional>

namespace vxm
{

bool Controller::canUndo() const
{
    return snapshotUndo.canUndo();
}

void Controller::undo()
{
    snapshotUndo.undo();
    sendChangeMessage();
}

juce::String Controller::getStateAsText()
{
    return processor->getStateAsText();
}

void Controller::restoreStateText (const juce::String& text)
{
    processor->restoreStateText (text);

    // The snapshot carried no load-error marks; the rows came back without them.
    if (sampleCache->hasLoadError())
        applyLoadErrors();
}

juce::String Controller::getSnapshotText()
{
    return removeLoadErrorMarks (processor->getStateTextWithoutParameters());
}

void Controller::DocumentWatcher::parameterValueChanged (int index, float)
{
    if (index < 0 || index >= maxParameters)
    {
        controller.noteDocumentChanged();
        return;
    }

    if (! inGesture[(size_t) index].load())
        return;

    changedByMusician[(size_t) index] = true;
    controller.noteDocumentChanged();
}

void Controller::DocumentWatcher::parameterGestureChanged (int index, bool gestureIsStarting)
{
    if (index >= 0 && index < maxParameters)
        inGesture[(size_t) index] = gestureIsStarting;
}

std::vector<int> Controller::DocumentWatcher::takeMusicianChanges()
{
    std::vector<int> changed;
    for (int index = 0; index < maxParameters; ++index)
        if (changedByMusician[(size_t) index].exchange (false))
            changed.push_back (index);
    return changed;
}

juce::String Controller::removeLoadErrorMarks (const juce::String& documentText)
{
    // Removed from the parsed document, not from the text: the writer wraps long
    // lines, so cutting an attribute out of the text would leave the rest of the
    // line laid out differently from a document that never had it. A text
    // without marks is already in the writer's layout: it is kept as it is,
    // which spares the snapshot of a large document a second parse and write.
    if (! documentText.contains (IDs::load_error.toString()))
        return documentText;

    auto document = juce::parseXML (documentText);

    if (document == nullptr)
        return documentText;

    std::function<void (juce::XmlElement&)> strip = [&] (juce::XmlElement& element)
    {
        element.removeAttribute (IDs::load_error);

        for (auto* child : element.getChildIterator())
            strip (*child);
    };

    strip (*document);
    return document->toString();
}

} // namespace vxm
