// Loading samples into the cache and reading what the sample editor shows.
// Message thread; the playing notes come from the engine's lock-free snapshot.

#include "model/Controller.h"

#include "model/ContentFolder.h"
#include "qlw/utility/Utf8Text.h"

// Only for the engine's note record the playheads are handed; nothing of the
// player itself is used here.
#include "model/NotePosition.h"

#include "plugin/VexmoreShared.h"

#include <limits>

namespace vxm
{

void Controller::addSamples (const juce::Array<juce::File>& files)
{
    // A drop whose files were all refused would otherwise still set up a start rule naming no row.
    if (files.isEmpty())
        return;

    const bool wasEmpty = sampleListState.getNumRows() == 0;

    if (! sampleListState.addFiles (files))
        return;

    if (wasEmpty)
    {
        if (amplitudeListState.getNumRows() == 0) amplitudeListState.addRow (-1);
        if (pitchListState.getNumRows() == 0)     pitchListState.addRow (-1);
        if (filterListState.getNumRows() == 0)    filterListState.addRow (-1);
        if (effectListState.getNumRows() == 0)    effectListState.addRow (-1);

        // A fresh document starts every list at the first sample's row.
        const int firstRowId = sampleListState.getRowId (0);

        for (auto* list : { static_cast<ListStateBase*> (&sampleListState), static_cast<ListStateBase*> (&pitchListState),
                            static_cast<ListStateBase*> (&amplitudeListState), static_cast<ListStateBase*> (&filterListState),
                            static_cast<ListStateBase*> (&effectListState) })
        {
            list->setFollowRule (-1, 2);
            list->setStepChoice (-1, firstRowId);
        }
    }

    // The rows exist before their data; the player and the views wait for it to be ready.
    const auto silenceSample = getSilenceSample();
    for (const auto& file : files)
        requestSample (file.getFullPathName(), silenceSample);
}

void Controller::requestSamples (const juce::ValueTree& sampleList)
{
    const auto silenceSample = getSilenceSample();
    for (const auto& row : sampleList)
        requestSample (row.getProperty (IDs::filename).toString(), silenceSample);
}

void Controller::requestSample (const juce::String& path, const juce::File& silenceSample)
{
    // JUCE's path parsing can loop forever on a path that is not UTF-8; the
    // cache refuses such a path without it.
    if (! qlw::Utf8Text::isWellFormed (path))
    {
        sampleCache->loadFile (path);
        return;
    }

    // Parsed once, for the rest test and the cache's key alike: parsing was
    // most of the work of loading a document of many long paths.
    const juce::File file (path);

    // The rest of the add-samples menu plays silence without the factory pack
    // that brings its file, in a new document as in one stored earlier.
    const auto isRest = juce::File::isAbsolutePath (path) && file == silenceSample;
    sampleCache->loadFile (file, isRest ? SampleCache::WhenMissing::playSilence : SampleCache::WhenMissing::fail);
}

void Controller::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &sampleCache.get() && sampleCache->hasLoadError())
        applyLoadErrors();
}

void Controller::applyLoadErrors()
{
    // The cache keeps every id that ever failed, so this re-applies the whole set.
    sampleListState.setLoadErrors (sampleCache->takeFailedIds());
}

//==============================================================================
void Controller::setSampleEditor (SampleEditorServices* editor)
{
    sampleEditor = editor;
}

std::pair<juce::int64, double> Controller::getLoadedSampleSize (int index) const
{
    // Until the loader has finished, the buffer belongs to the loader thread.
    const auto data = sampleCache->getAudioData (sampleListState.getSampleId (index));

    if (data == nullptr || ! data->ready.load (std::memory_order_acquire))
        return { 0, 0.0 };

    return { (juce::int64) data->buffer.getNumSamples(), (double) data->sampleRate };
}

std::vector<NotePosition> ControllerHost::getPlayingNotes()
{
    return {};
}

std::vector<NotePosition> Controller::getPlayingNotes() const
{
    return processor != nullptr ? processor->getPlayingNotes() : std::vector<NotePosition>();
}

SampleRowData Controller::getSelectedSampleRow() const
{
    SampleRowData record;
    const int index = selection.getSingle (SelectionModel::samples);

    if (index == -1)
        return record;

    // A row whose file was never requested, or has not loaded yet, reads as a sample of no frames.
    const auto [numFrames, fileRate] = getLoadedSampleSize (index);
    record.sampleLengthFrames = numFrames;
    record.sampleEnd = numFrames;
    sampleListState.getRowData (index, record);

    const double hostRate = processor->getHostSampleRate();

    if (hostRate > 0.0 && fileRate > 0.0)
    {
        const double frames = record.length * processor->getTickLengthSamples() * (fileRate / hostRate);

        if (std::isfinite (frames))
            record.stepLengthFrames = (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                                          (double) std::numeric_limits<int>::max(),
                                                          frames);
    }

    return record;
}

} // namespace vxm
