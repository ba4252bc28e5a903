#include "tests/fuzz/SampleFileChecks.h"
#include "tests/fuzz/FuzzTarget.h"

#include "engine/samplefiles/FlacSampleReader.h"
#include "engine/samplefiles/OggVorbisSampleReader.h"
#include "engine/SampleCache.h"
#include "engine/samplefiles/SampleFileHeader.h"

#include <algorithm>

namespace vxmfuzz
{
namespace
{
/** Opens the bytes as a file of the decoder's format, as the cache opens a
    file whose extension names it, and reads its frames as the cache does, up
    to the first 2^18 (a fuzz input holds far fewer; past its audio a slice
    only asks the decoder once for more). */
juce::String checkSampleFileAs (vxm::SampleFileTypes::Decoder decoder, const char* name, const void* data, size_t size)
{
    using Header = vxm::SampleFileHeader;
    using Decoder = vxm::SampleFileTypes::Decoder;
    juce::String problem;
    auto input = std::make_unique<juce::MemoryInputStream> (data, size, true);
    const auto mostFlacFrames = vxm::FlacSampleReader::mostFrames (*input);
    const auto reader = Header::openReader (std::unique_ptr<juce::InputStream> (std::move (input)), decoder, problem);

    if (reader == nullptr)
        return problem.isEmpty() ? "a " + juce::String (name) + " was refused without a reason" : juce::String();

    if (reader->numChannels < 1 || reader->numChannels > Header::maxChannels
        || ! (reader->sampleRate >= Header::minSampleRate && reader->sampleRate <= Header::maxSampleRate))
        return "an accepted " + juce::String (name) + " has " + juce::String (reader->numChannels) + " channels at "
               + juce::String (reader->sampleRate) + " Hz";

    // WAV and AIFF: every frame in the file's own bytes; the rest by their rules.
    const auto mostFrames = decoder == Decoder::flac        ? mostFlacFrames
                            : decoder == Decoder::oggVorbis ? vxm::OggVorbisSampleReader::mostFrames ((juce::int64) size)
                                                            : (juce::int64) size / reader->numChannels;

    if (reader->lengthInFrames < 0 || reader->lengthInFrames > std::min (mostFrames, Header::maxFrames))
        return "a " + juce::String (size) + "-byte " + name + " claims " + juce::String (reader->lengthInFrames) + " frames";

    constexpr juce::int64 mostFramesRead = 1 << 18;
    constexpr int slice = vxm::SampleCache::framesPerSlice;
    juce::AudioBuffer<float> buffer (2, slice); // the cache's, whatever the file's channels
    const auto framesToRead = std::min (reader->lengthInFrames, mostFramesRead);

    for (juce::int64 position = 0; position < framesToRead; position += slice)
    {
        const auto wanted = (int) std::min<juce::int64> (slice, framesToRead - position);
        const auto read = reader->readNext (buffer, 0, wanted);

        if (read < 0)
            return reader->problem.isEmpty() ? "a " + juce::String (name) + " was refused as it was read without a reason"
                                             : juce::String();

        if (read > wanted)
            return "a " + juce::String (name) + " read " + juce::String (read) + " frames when " + juce::String (wanted)
                   + " were asked for";

        if (read < wanted)
            break;
    }

    return {};
}
} // namespace

juce::String checkSampleFile (const void* data, size_t size)
{
    using Decoder = vxm::SampleFileTypes::Decoder;
    const std::pair<Decoder, const char*> decoders[] = {
        { Decoder::wav, "WAV file" }, { Decoder::aiff, "AIFF file" }, { Decoder::flac, "FLAC file" }, { Decoder::oggVorbis, "Ogg-Vorbis file" }
    };

    for (const auto& [decoder, name] : decoders)
        if (auto finding = checkSampleFileAs (decoder, name, data, size); finding.isNotEmpty())
            return finding;

    return {};
}

void fuzzSampleFile (const uint8_t* data, size_t size) { report (checkSampleFile (data, size)); }

} // namespace vxmfuzz
