#include "engine/SampleCache.h"

#include "engine/samplefiles/SampleFileHeader.h"
#include "qlw/utility/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vxm
{
SampleCache::SampleCache() = default;

SampleCache::~SampleCache()
{
    // The loader first: it may still ask for a sweep.
    stopLoader();
    sweeper.stopTimer();
    sweeper.cancelPendingUpdate();
    reader.reset();
}

void SampleCache::stopLoader()
{
    // Wakes the thread and waits for a slice in progress, so the thread stops
    // after at most one more slice: the readers give up as soon as they are
    // asked. The wait has no time-out. A thread a busy machine has not run for
    // a while is still waited for, never killed: a killed thread unwinds
    // through code that swallows the unwind, and the host aborts.
    thread.setHasWork (false);
    thread.stopThread (-1);
}

namespace
{
const juce::String notUtf8Path = "The file's path is not UTF-8 text, so it cannot be opened.";

/** A mono WAV file of silence, made once: what a rest whose file is missing
    reads, through the same checked reader as a file on disk. */
const juce::MemoryBlock& silenceFile()
{
    static const auto bytes = []
    {
        juce::MemoryBlock block;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), SampleCache::silenceRate, 1, 16, {}, 0));
        juce::AudioBuffer<float> zeros (1, SampleCache::silenceLength);
        zeros.clear();
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (zeros, 0, zeros.getNumSamples());
        writer.reset(); // completes the header
        return block;
    }();
    return bytes;
}
} // namespace

int SampleCache::getSampleId (const juce::String& path)
{
    // A path that is not UTF-8 opens nothing, and juce::File never sees it;
    // it is keyed as the row that names it holds it, so the row shows why.
    return juce::File (qlw::Utf8Text::wellFormed (path)).getFullPathName().hashCode();
}

void SampleCache::loadFile (const juce::String& path, WhenMissing whenMissing)
{
    if (qlw::Utf8Text::isWellFormed (path))
        loadFile (juce::File (path), whenMissing);
    else
        request (juce::File(), getSampleId (path), false, whenMissing);
}

void SampleCache::loadFile (const juce::File& fileOfUtf8Path, WhenMissing whenMissing)
{
    // A UTF-8 path is its own well-formed spelling: getSampleId would parse it
    // again only to come to this full path.
    request (fileOfUtf8Path, fileOfUtf8Path.getFullPathName().hashCode(), true, whenMissing);
}

void SampleCache::request (const juce::File& file, int id, bool isText, WhenMissing whenMissing)
{
    const juce::ScopedLock sl (lock);
    std::shared_ptr<AudioData> data;

    // A row that took such a path holds it as well-formed text; asking for
    // that text again (an undo, a document reloaded) gives the same answer.
    if (! isText)
        refusedAsNotText.insert (id);
    const auto readable = refusedAsNotText.count (id) == 0;

    // Not released before the rows that asked for it have been read.
    unsettled.insert (id);

    if (const auto found = audioData.find (id); found != audioData.end())
    {
        if (! hasFailed (id))
            return;

        // The file may have been restored since it failed. Its entry was never
        // filled, and step records may hold it already: read into the same one.
        data = found->second;
        failedIds.erase (id);
        failureMessages.erase (id);
    }
    else
    {
        data = std::make_shared<AudioData>();
        audioData.emplace (id, data);
    }

    auto job = std::make_shared<AudioLoader> (file, id, data, whenMissing == WhenMissing::playSilence);
    jobs[id] = job;

    // Failed here, as the loader fails a file: reported by the next broadcast.
    if (! readable)
    {
        job->failureMessage = notUtf8Path;
        job->failed.store (true);
        loadError.store (true);
        ++settlingProgress;
        sendChangeMessage();
        return;
    }

    queue.push_back (job);

    thread.setHasWork (true);

    if (! thread.isThreadRunning())
        thread.startThread();
}

void SampleCache::addHolder (Holder& holder)
{
    const juce::ScopedLock sl (holdersLock);
    holders.push_back (&holder);
}

void SampleCache::removeHolder (Holder& holder)
{
    const juce::ScopedLock sl (holdersLock);
    holders.erase (std::remove (holders.begin(), holders.end(), &holder), holders.end());
}

void SampleCache::releaseUnheldSoon()
{
    // Without a message loop no timer would ever sweep.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (! sweeper.isTimerRunning() || sweeper.getTimerInterval() != Sweeper::settlingInterval)
        sweeper.startTimer (Sweeper::settlingInterval);
}

void SampleCache::sweep()
{
    bool holdersSettling = false;

    {
        const juce::ScopedLock sl (holdersLock);

        for (auto* holder : holders)
            holdersSettling = holder->releaseSupersededSamples() || holdersSettling;
    }

    bool requestsToSettle = false;
    bool postMarker = false;
    bool stillWaiting = false;
    bool stillLoading = false;
    std::vector<std::shared_ptr<AudioData>> released;

    {
        const juce::ScopedLock sl (lock);

        // A file still being read is held by its job; once read, a sweep must
        // come to let it go if no row took it.
        stillLoading = std::any_of (jobs.begin(), jobs.end(), [] (const auto& job) { return ! job.second->failed.load(); });
        takeUnheld (released);

        // The rows are read by broadcasts that the requesting message posted
        // before it ended, so before this sweep began; a marker posted now
        // comes after them. The timer may sweep twice in a row (a late timer
        // thread posts again), so a count of sweeps proves nothing.
        if (! unsettled.empty() && ! markerPosted)
        {
            awaitingMarker.insert (unsettled.begin(), unsettled.end());
            unsettled.clear();
            markerPosted = postMarker = true;
        }

        requestsToSettle = ! unsettled.empty() || ! awaitingMarker.empty();

        if (roomWanted)
        {
            // The file waits while memory it could use is still going: rows
            // not yet read (the lists they replace still held), lists the
            // audio thread has not left, voices still sounding them. It is
            // tried again once it fits, or once nothing more is going, when
            // what stays decides; however many sweeps pass before the audio
            // and message threads get there.
            const auto fits = bytesHeld + roomWantedBytes <= memoryLimit.load();

            if (fits || (! requestsToSettle && ! holdersSettling))
            {
                roomWanted = false;
                thread.setHasWork (true);
            }
        }

        stillWaiting = roomWanted;
    }

    // Freed here, on the message thread, with the lock let go.
    released.clear();

    // Without a message loop nothing was posted that a marker could follow.
    if (postMarker && ! juce::MessageManager::callAsync ([weakThis = juce::WeakReference<SampleCache> (this)]
                                                         {
                                                             if (auto* cache = weakThis.get())
                                                                 cache->settleRequests();
                                                         }))
        settleRequests();

    // A holder keeps old audio while a voice still sounds it, or while a block
    // was running as it looked: a look each second costs next to nothing, and
    // the sweeps stop once nothing superseded is held.
    if (stillWaiting || requestsToSettle || stillLoading)
        sweeper.startTimer (Sweeper::settlingInterval);
    else if (holdersSettling)
        sweeper.startTimer (Sweeper::waitingInterval);
    else
        sweeper.stopTimer();
}

void SampleCache::settleRequests()
{
    const juce::ScopedLock sl (lock);
    awaitingMarker.clear();
    markerPosted = false;
}

void SampleCache::takeUnheld (std::vector<std::shared_ptr<AudioData>>& released)
{
    for (auto it = audioData.begin(); it != audioData.end();)
    {
        const auto id = it->first;
        auto& data = it->second;

        // Only the cache's own reference is left: nothing else can copy it
        // meanwhile, since the only other way to it is getAudioData, under this lock.
        if (data.use_count() == 1 && unsettled.count (id) == 0 && awaitingMarker.count (id) == 0 && jobs.count (id) == 0
            && ! hasFailed (id))
        {
            bytesHeld -= (juce::int64) data->buffer.getNumSamples() * 2 * (juce::int64) sizeof (float);
            released.push_back (std::move (data));
            it = audioData.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

bool SampleCache::hasUnsettledRequests() const
{
    const juce::ScopedLock sl (lock);
    return ! unsettled.empty() || ! awaitingMarker.empty();
}

bool SampleCache::isWaitingForRoom() const
{
    const juce::ScopedLock sl (lock);
    return roomWanted;
}

juce::int64 SampleCache::getBytesHeld() const
{
    const juce::ScopedLock sl (lock);
    return bytesHeld;
}

bool SampleCache::contains (int id) const
{
    const juce::ScopedLock sl (lock);
    return audioData.find (id) != audioData.end();
}

std::shared_ptr<AudioData> SampleCache::getAudioData (int id) const
{
    const juce::ScopedLock sl (lock);
    const auto found = audioData.find (id);
    return found != audioData.end() ? found->second : nullptr;
}

bool SampleCache::isLoading() const
{
    const juce::ScopedLock sl (lock);
    return ! jobs.empty();
}

bool SampleCache::hasLoadError() const
{
    return loadError.load();
}

std::set<int> SampleCache::takeFailedIds()
{
    const juce::ScopedLock sl (lock);

    for (auto it = jobs.begin(); it != jobs.end();)
    {
        if (it->second->failed.load())
        {
            failedIds.insert (it->first);

            if (it->second->failureMessage.isNotEmpty())
                failureMessages[it->first] = it->second->failureMessage;

            it = jobs.erase (it);
            ++settlingProgress;
        }
        else
        {
            ++it;
        }
    }

    return failedIds;
}

juce::String SampleCache::getFailureMessage (int id) const
{
    const juce::ScopedLock sl (lock);
    const auto found = failureMessages.find (id);
    return found != failureMessages.end() ? found->second : juce::String();
}

bool SampleCache::hasFailed (int id) const
{
    if (failedIds.count (id) > 0)
        return true;

    const auto job = jobs.find (id);
    return job != jobs.end() && job->second->failed.load();
}

int SampleCache::useTimeSlice()
{
    const auto result = readSlice();

    // The slice's failures, told once as it ends: the lists mark every row
    // again on each broadcast.
    if (failuresUntold)
    {
        failuresUntold = false;
        sendChangeMessage();
    }

    return result;
}

int SampleCache::readSlice()
{
    if (currentJobWaits)
    {
        {
            const juce::ScopedLock sl (lock);

            // Still waiting for the message thread to make room: sleep until
            // the sweep that ends the wait wakes the thread (a request may
            // wake it earlier).
            if (roomWanted)
            {
                thread.setHasWork (false);
                return 0;
            }
        }

        currentJobWaits = false;

        if (! openCurrentJob())
            return 0;
    }
    else if (currentJob == nullptr)
    {
        // A file that cannot be opened has read nothing, so the next one is
        // opened in the same slice: a document of missing files costs what
        // their opens cost, not a slice (and a broadcast) each.
        for (;;)
        {
            {
                const juce::ScopedLock sl (lock);

                if (queue.empty())
                {
                    // Set here, under the lock, so a request arriving after this test
                    // sets it again and is read. The last load told its listeners
                    // as it ended; failures are told as the slice ends.
                    thread.setHasWork (false);
                    return 0;
                }

                currentJob = queue.back();
                queue.pop_back();
            }

            currentJobHasWaited = false;

            if (openCurrentJob())
                break;

            // Waiting for room, or being stopped.
            if (currentJob != nullptr || thread.threadShouldExit())
                return 0;
        }
    }

    auto& data = *currentJob->data;
    const auto wanted = (int) std::min<juce::int64> (framesPerSlice, currentJob->total - currentJob->position);
    const auto numFrames = reader->readNext (data.buffer, (int) currentJob->position, wanted);

    // Being stopped: the job is left as it is, with the cache.
    if (thread.threadShouldExit())
        return 0;

    if (numFrames < 0)
    {
        dropCurrentAudio();
        failCurrentJob (reader->problem);
        reader.reset();
        return 0;
    }

    // A float file can hold NaN or infinity. Made silent here, once, so the
    // voices read the data without checking every sample they play.
    for (int channel = 0; channel < data.buffer.getNumChannels(); ++channel)
    {
        auto* frames = data.buffer.getWritePointer (channel, (int) currentJob->position);

        for (int i = 0; i < numFrames; ++i)
            if (! std::isfinite (frames[i]))
                frames[i] = 0.0f;
    }

    currentJob->position += numFrames;

    if (numFrames < wanted)
        keepCurrentAudio (currentJob->position);

    if (currentJob->position >= currentJob->total)
    {
        reader.reset();
        data.ready.store (true, std::memory_order_release);

        const juce::ScopedLock sl (lock);

        // Posted before the job stops counting: whoever sees isLoading() turn
        // false on the message thread finds this broadcast already queued.
        if (queue.empty())
            sendChangeMessage();

        if (const auto found = jobs.find (currentJob->id); found != jobs.end() && found->second == currentJob)
            jobs.erase (found);

        ++settlingProgress;

        currentJob.reset();
    }

    return 0;
}

void SampleCache::dropCurrentAudio()
{
    auto& buffer = currentJob->data->buffer;
    const auto bytes = (juce::int64) buffer.getNumSamples() * 2 * (juce::int64) sizeof (float);
    buffer = juce::AudioBuffer<float>();

    const juce::ScopedLock sl (lock);
    bytesHeld -= bytes;
}

void SampleCache::keepCurrentAudio (juce::int64 frames)
{
    auto& buffer = currentJob->data->buffer;
    const auto bytesLetGo = (buffer.getNumSamples() - frames) * 2 * (juce::int64) sizeof (float);

    // A buffer of its own size, so the memory counted is the memory held.
    buffer.setSize (2, (int) frames, true, false, false);
    currentJob->total = frames;

    const juce::ScopedLock sl (lock);
    bytesHeld -= bytesLetGo;
}

bool SampleCache::openCurrentJob()
{
    reader.reset();
    const auto& file = currentJob->file;

    const auto fail = [this] (const juce::String& message = {})
    {
        reader.reset();
        failCurrentJob (message);
        return false;
    };

    // The file's reader checks it as it opens it, and as it reads it.
    juce::String problem;
    if (currentJob->silentWhenMissing && ! file.exists())
        reader = SampleFileHeader::openReader (std::make_unique<juce::MemoryInputStream> (silenceFile(), false),
                                               SampleFileTypes::Decoder::wav, problem);
    else
        reader = SampleFileHeader::openReader (file, problem, loaderStopping);

    // Being stopped: the job goes with the cache.
    if (thread.threadShouldExit())
    {
        reader.reset();
        currentJob.reset();
        return false;
    }

    if (reader == nullptr)
        return fail (problem);

    const auto total = reader->lengthInFrames;
    const auto rate = reader->sampleRate;
    // Held by the opener already; checked again here, where the allocation is.
    if (total < 0 || total > maxFrames || reader->numChannels == 0
        || ! (rate >= SampleFileHeader::minSampleRate && rate <= SampleFileHeader::maxSampleRate))
        return fail ("The file's length or sample rate cannot be used.");

    const auto bytes = total * 2 * (juce::int64) sizeof (float);

    if (! reserveBytes (bytes))
    {
        if (waitForRoom (bytes))
        {
            reader.reset();
            return false;
        }

        return fail ("Not loaded: samples would take over " + juce::File::descriptionOfSizeInBytes (memoryLimit.load())
                     + " of memory.");
    }

    auto& data = *currentJob->data;

    try
    {
        data.buffer.setSize (2, (int) total, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        {
            const juce::ScopedLock sl (lock);
            bytesHeld -= bytes;
        }

        return fail ("Not loaded: there is not enough memory for it.");
    }

    data.id = currentJob->id;
    data.sampleRate = (int) rate;
    currentJob->total = total;
    currentJob->position = 0;
    return true;
}

bool SampleCache::reserveBytes (juce::int64 bytes)
{
    // Declared before the lock: the audio is freed after the lock is let go.
    std::vector<std::shared_ptr<AudioData>> released;
    const juce::ScopedLock sl (lock);
    const auto limit = memoryLimit.load();

    if (bytesHeld + bytes > limit)
        takeUnheld (released);

    if (bytesHeld + bytes > limit)
        return false;

    bytesHeld += bytes;
    return true;
}

bool SampleCache::waitForRoom (juce::int64 bytes)
{
    // With no message loop nothing would end the wait. Once ended, the wait
    // has seen everything that was going gone: the file is refused.
    if (currentJobHasWaited || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    {
        const juce::ScopedLock sl (lock);
        roomWanted = true;
        roomWantedBytes = bytes;
        thread.setHasWork (false);
    }

    currentJobWaits = true;
    currentJobHasWaited = true;
    sweeper.triggerAsyncUpdate();
    return true;
}

void SampleCache::failCurrentJob (const juce::String& message)
{
    currentJob->failureMessage = message;
    currentJob->failed.store (true);
    currentJob.reset();
    loadError.store (true);
    ++settlingProgress;
    failuresUntold = true;
}

} // namespace vxm
