// Undo, the document text, and the watcher that tells the musician's edits
// from the host's. Message thread, but the watcher's parameter callbacks run on any.

#include "model/Controller.h"

#include "plugin/VexmoreShared.h"

#include <functional>
#include <string_view>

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
    // The undo history and the host's unsaved-edit check both ask for the text
    // after a load or an edit: a document of megabytes is written once per
    // change of the document, and the two share that one text.
    if (snapshotText.isEmpty() || snapshotTextVersion != getDocumentVersion())
    {
        snapshotText = {}; // let go of the old text before the new one is written
        snapshotText = removeLoadErrorMarks (processor->getStateTextWithoutParameters());
        snapshotTextVersion = getDocumentVersion();
    }

    return snapshotText;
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
    // Looked for as an attribute, in the bytes: a quote inside a value is
    // written as an entity, so a file name holding the word is no match.
    const auto mark = " " + IDs::load_error.toString() + "=\"";
    const std::string_view text (documentText.toRawUTF8());
    if (text.find (mark.toRawUTF8()) == std::string_view::npos)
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
