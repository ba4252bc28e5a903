#include "model/Undo.h"

#include <algorithm>

namespace vxm
{

Undo::Undo (TakeStateText takeText, RestoreStateText restoreText, DocumentVersion version, Parameters parameterAccess)
    : takeStateText (std::move (takeText)),
      restoreStateText (std::move (restoreText)),
      documentVersion (std::move (version)),
      parameters (std::move (parameterAccess))
{
}

Undo::~Undo()
{
    stopTimer();
}

std::vector<float> Undo::currentParameterValues() const
{
    return parameters.currentValues != nullptr ? parameters.currentValues() : std::vector<float>();
}

std::vector<int> Undo::takeMusicianChanges() const
{
    return parameters.takeMusicianChanges != nullptr ? parameters.takeMusicianChanges() : std::vector<int>();
}

void Undo::editorOpened()
{
    if (openEditors++ == 0)
    {
        timerCallback();
        startTimerHz (2);
    }
}

void Undo::editorClosed()
{
    if (openEditors > 0 && --openEditors == 0)
    {
        stopTimer();
        timerCallback();
    }
}

void Undo::timerCallback()
{
    if (suspended)
        return;

    if (documentVersion != nullptr && ! history.empty() && documentVersion() == snapshotVersion)
        return;

    Snapshot next { takeStateText(), {} };

    // Read after the text: writing it out may bring the parameter tree up to
    // date, and that is in the text already.
    if (documentVersion != nullptr)
        snapshotVersion = documentVersion();

    const auto musicianChanges = takeMusicianChanges();

    if (history.empty())
    {
        next.parameters = currentParameterValues();
        history.push_front (std::move (next));
        return;
    }

    // What the host did to a parameter since is not kept: only the musician's
    // own changes move a kept value.
    next.parameters = history.front().parameters;
    if (! musicianChanges.empty())
    {
        const auto current = currentParameterValues();
        for (const auto index : musicianChanges)
            if (index >= 0 && (size_t) index < next.parameters.size() && (size_t) index < current.size())
                next.parameters[(size_t) index] = current[(size_t) index];
    }

    if (next == history.front())
        return;

    history.push_front (std::move (next));

    if (history.size() > maxSnapshots)
        history.pop_back();

    sendChangeMessage();
}

bool Undo::canUndo() const
{
    return history.size() > 1;
}

void Undo::undo()
{
    // The oldest snapshot is the state the history started from: there is
    // nothing before it to go back to.
    if (! canUndo())
        return;

    const auto dropped = std::move (history.front());
    history.pop_front();
    auto& restored = history.front();
    restoreStateText (restored.text);

    // Only what the musician changed between the two snapshots goes back; a
    // parameter the host is moving stays where the host put it.
    std::vector<int> setBack;
    const auto common = std::min (restored.parameters.size(), dropped.parameters.size());
    for (size_t index = 0; index < common; ++index)
        if (restored.parameters[index] != dropped.parameters[index])
            setBack.push_back ((int) index);

    if (parameters.setValue != nullptr)
        for (const auto index : setBack)
            parameters.setValue (index, restored.parameters[(size_t) index]);

    // The reload may not bring back everything the snapshot held (the master
    // gain stays as it is). Keep what was actually loaded, or the next tick
    // would store it as a new snapshot and the following undo would land on
    // the same state again. The values set just now are the undo's own, not a
    // new edit.
    restored.text = takeStateText();
    takeMusicianChanges();

    if (! setBack.empty())
    {
        const auto current = currentParameterValues();
        for (const auto index : setBack)
            if ((size_t) index < current.size())
                restored.parameters[(size_t) index] = current[(size_t) index];
    }

    if (documentVersion != nullptr)
        snapshotVersion = documentVersion();

    sendChangeMessage();
}

void Undo::reset()
{
    history.clear();
    sendChangeMessage();
}

} // namespace vxm
