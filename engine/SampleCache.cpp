#include "engine/SampleCache.h"

#include "engine/SampleFileHeader.h"
#include "qlw/utility/XmlDocumentGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vxm
{
SampleCache::SampleCache()
{
    formatManager.registerBasicFormats();
}

SampleCache::~SampleCache()
{
    stopLoader();
    reader.reset();
}

void SampleCache::stopLoader()
{
    // Wakes the thread and waits for a slice in progress, so the thread stops
    // after at most one more slice.
    thread.setHasWork (false);

    if (thread.isThreadRunning())
        thread.stopThread (2000);
}

namespace
{
/** True when the path is well-formed UTF-8 throughout. juce::File's parsing
    of a path can loop forever on text that is not: its search and its
    replacement step through such bytes differently. */
bool isUtf8Path (const juce::String& path)
{
    const auto* text = path.toRawUTF8();
    const auto numBytes = path.getNumBytesAsUTF8();

    for (size_t i = 0; i < numBytes;)
    {
        if ((juce::uint8) text[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto length = qlw::XmlDocumentGuard::wellFormedUtf8Length (text + i, numBytes - i);
        if (length == 0)
            return false;

        i += (size_t) length;
    }

    return true;
}

const juce::String notUtf8Path = "The file's path is not UTF-8 text, so it cannot be opened.";
} // namespace

int SampleCache::getSampleId (const juce::String& path)
{
    // Such a path opens nothing; it still has an id, so its rows show why.
    if (! isUtf8Path (path))
        return path.hashCode();

    return juce::File (path).getFullPathName().hashCode();
}

void SampleCache::loadFile (const juce::String& path)
{
    const auto readable = isUtf8Path (path);
    const auto file = readable ? juce::File (path) : juce::File();
    const auto id = getSampleId (path);

    const juce::ScopedLock sl (lock);
    std::shared_ptr<AudioData> data;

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

    auto job = std::make_shared<AudioLoader> (file, id, data);
    jobs[id] = job;

    // Failed here, as the loader fails a file: reported by the next broadcast.
    if (! readable)
    {
        job->failureMessage = notUtf8Path;
        job->failed.store (true);
        loadError.store (true);
        sendChangeMessage();
        return;
    }

    queue.push_back (job);

    thread.setHasWork (true);

    if (! thread.isThreadRunning())
        thread.startThread();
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
    if (currentJob == nullptr)
    {
        {
            const juce::ScopedLock sl (lock);

            if (queue.empty())
            {
                // Set here, under the lock, so a request arriving after this test
                // sets it again and is read. The last load told its listeners
                // as it ended.
                thread.setHasWork (false);
                return 0;
            }

            currentJob = queue.back();
            queue.pop_back();
        }

        if (! openCurrentJob())
            return 0;
    }

    auto& data = *currentJob->data;
    const auto numFrames = (int) std::min<juce::int64> (framesPerSlice, currentJob->total - currentJob->position);
    reader->read (&data.buffer, (int) currentJob->position, numFrames, currentJob->position, true, true);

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

    if (currentJob->position >= currentJob->total)
    {
        data.ready.store (true, std::memory_order_release);

        const juce::ScopedLock sl (lock);

        // Posted before the job stops counting: whoever sees isLoading() turn
        // false on the message thread finds this broadcast already queued.
        if (queue.empty())
            sendChangeMessage();

        if (const auto found = jobs.find (currentJob->id); found != jobs.end() && found->second == currentJob)
            jobs.erase (found);

        currentJob.reset();
    }

    return 0;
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

    // JUCE's readers believe their header's fields; the header is read and
    // checked once, and the reader sees only what was checked.
    juce::String problem;
    reader = SampleFileHeader::openReader (file, formatManager, problem);

    if (reader == nullptr)
        return fail (problem);

    const auto total = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    // Held by the opener already; checked again here, where the allocation is.
    if (total < 0 || total > maxFrames || reader->numChannels == 0
        || ! (rate >= SampleFileHeader::minSampleRate && rate <= SampleFileHeader::maxSampleRate))
        return fail ("The file's length or sample rate cannot be used.");

    const auto bytes = total * 2 * (juce::int64) sizeof (float);

    if (bytesHeld + bytes > memoryLimit)
        return fail ("Not loaded: samples would take over " + juce::File::descriptionOfSizeInBytes (memoryLimit)
                     + " of memory.");

    auto& data = *currentJob->data;

    try
    {
        data.buffer.setSize (2, (int) total, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("Not loaded: there is not enough memory for it.");
    }

    bytesHeld += bytes;

    data.id = currentJob->id;
    data.sampleRate = (int) rate;
    currentJob->total = total;
    currentJob->position = 0;
    return true;
}

void SampleCache::failCurrentJob (const juce::String& message)
{
    currentJob->failureMessage = message;
    currentJob->failed.store (true);
    currentJob.reset();
    loadError.store (true);
    sendChangeMessage();
}

} // namespace vxm
