#include "model/Undo.h"

namespace vxm
{

Undo::Undo (TakeStateText takeText, RestoreStateText restoreText, DocumentVersion version)
    : takeStateText (std::move (takeText)),
      restoreStateText (std::move (restoreText)),
      documentVersion (std::move (version))
{
    startTimerHz (2);
}

Undo::~Undo()
{
    stopTimer();
}

void Undo::timerCallback()
{
    if (suspended)
        return;

    if (documentVersion != nullptr && ! history.empty() && documentVersion() == snapshotVersion)
        return;

    auto text = takeStateText();

    // Read after the text: writing it out may bring the parameter tree up to
    // date, and that is in the text already.
    if (documentVersion != nullptr)
        snapshotVersion = documentVersion();

    if (history.empty())
    {
        history.push_front (std::move (text));
        return;
    }

    if (text == history.front())
        return;

    history.push_front (std::move (text));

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

    history.pop_front();
    restoreStateText (history.front());

    // The reload may not bring back everything the snapshot held (the master
    // gain stays as it is). Keep what was actually loaded, or the next tick
    // would store it as a new snapshot and the following undo would land on
    // the same state again.
    history.front() = takeStateText();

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
