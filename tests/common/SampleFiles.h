#pragma once

// Sample files written at test time with JUCE's own writers, in every format the
// instrument reads, so no test depends on audio files kept in the repository.

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vxmtest
{
enum class SampleFormat
{
    wav16,
    wav24,
    wavFloat,
    aiff16,
    flac16,
    flac24,
    oggVorbis
};

inline const char* describe (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::wav16:     return "WAV 16-bit";
        case SampleFormat::wav24:     return "WAV 24-bit";
        case SampleFormat::wavFloat:  return "WAV 32-bit float";
        case SampleFormat::aiff16:    return "AIFF 16-bit";
        case SampleFormat::flac16:    return "FLAC 16-bit";
        case SampleFormat::flac24:    return "FLAC 24-bit";
        case SampleFormat::oggVorbis: return "Ogg Vorbis";
    }
    return "";
}

/** The file extension the format is recognised by, with its dot. */
inline juce::String extensionOf (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::wav16:
        case SampleFormat::wav24:
        case SampleFormat::wavFloat:  return ".wav";
        case SampleFormat::aiff16:    return ".aiff";
        case SampleFormat::flac16:
        case SampleFormat::flac24:    return ".flac";
        case SampleFormat::oggVorbis: return ".ogg";
    }
    return {};
}

/** Every format here but Ogg Vorbis gives back exactly what makeNoise wrote. */
inline bool isLossless (SampleFormat format)
{
    return format != SampleFormat::oggVorbis;
}

/** Pseudo-random frames on the 16-bit grid (k / 32768, |k| < 32768), different
    in each channel: each lossless format stores them exactly, and a frame read
    into the wrong place or channel shows up. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numFrames, juce::uint32 seed = 1)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);
    auto state = seed * 2654435761u + 1u;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int frame = 0; frame < numFrames; ++frame)
        {
            state = state * 1664525u + 1013904223u;
            const auto k = (int) (state >> 16) % 65535 - 32767;
            audio.setSample (channel, frame, (float) k / 32768.0f);
        }
    }

    return audio;
}

/** Half-scale sines, a different pitch in each channel: what a lossy codec
    keeps close to the original. */
inline juce::AudioBuffer<float> makeTones (int numChannels, int numFrames, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto hertz = 440.0 * (channel + 1);

        for (int frame = 0; frame < numFrames; ++frame)
            audio.setSample (channel, frame,
                             (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hertz * frame / sampleRate)));
    }

    return audio;
}

/** Writes the audio as a file of the format (replacing any file there).
    Integer formats are handed exact fixed-point values rather than JUCE's
    float conversion, so samples on the format's grid read back unchanged. */
inline bool writeSampleFile (const juce::File& file, SampleFormat format,
                             const juce::AudioBuffer<float>& audio, double sampleRate)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    int bits = 16;
    int quality = 0;

    switch (format)
    {
        case SampleFormat::wav16:     audioFormat = std::make_unique<juce::WavAudioFormat>(); break;
        case SampleFormat::wav24:     audioFormat = std::make_unique<juce::WavAudioFormat>(); bits = 24; break;
        case SampleFormat::wavFloat:  audioFormat = std::make_unique<juce::WavAudioFormat>(); bits = 32; break;
        case SampleFormat::aiff16:    audioFormat = std::make_unique<juce::AiffAudioFormat>(); break;
        case SampleFormat::flac16:    audioFormat = std::make_unique<juce::FlacAudioFormat>(); break;
        case SampleFormat::flac24:    audioFormat = std::make_unique<juce::FlacAudioFormat>(); bits = 24; break;
        case SampleFormat::oggVorbis: audioFormat = std::make_unique<juce::OggVorbisAudioFormat>(); quality = 8; break;
    }

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, quality));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    const auto numChannels = audio.getNumChannels();
    const auto numFrames = audio.getNumSamples();

    if (numFrames == 0)
        return true;

    if (writer->isFloatingPoint() || format == SampleFormat::oggVorbis)
        return writer->writeFromAudioSampleBuffer (audio, 0, numFrames);

    // Left-justified 32-bit integers, the form JUCE's integer writers take.
    std::vector<std::vector<int>> fixed ((size_t) numChannels, std::vector<int> ((size_t) numFrames));
    std::vector<const int*> channels;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int frame = 0; frame < numFrames; ++frame)
        {
            const auto scaled = std::llround ((double) audio.getSample (channel, frame) * 2147483648.0);
            fixed[(size_t) channel][(size_t) frame] = (int) juce::jlimit<long long> (std::numeric_limits<int>::min(),
                                                                                     std::numeric_limits<int>::max(),
                                                                                     scaled);
        }

        channels.push_back (fixed[(size_t) channel].data());
    }

    channels.push_back (nullptr);
    return writer->write (channels.data(), numFrames);
}

/** Overwrites one little-endian 32-bit field of a WAV file's chunk, counted
    from the start of the chunk's id: 4 is the chunk's size ("data", 4: the
    amount of audio the header claims), 12 in "fmt " is the sample rate.
    False when the file has no such chunk. */
inline bool setWavField (const juce::File& file, const char* chunkId, size_t offset, juce::uint32 value)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return false;

    auto* data = static_cast<juce::uint8*> (bytes.getData());

    for (size_t chunk = 12; chunk + 8 <= bytes.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (data + chunk + 4);

        if (std::memcmp (data + chunk, chunkId, 4) == 0)
        {
            if (chunk + offset + 4 > bytes.getSize())
                return false;

            for (size_t i = 0; i < 4; ++i)
                data[chunk + offset + i] = (juce::uint8) (value >> (8 * i));

            return file.replaceWithData (bytes.getData(), bytes.getSize());
        }

        chunk += 8 + size + (size & 1);
    }

    return false;
}

/** A fresh folder below the temporary folder, deleted with its contents. */
/** Should a loader ever be stuck opening a named pipe, a writer opened and
    closed at the end of the test lets it go, so the test fails instead of hanging. */
struct PipeUnblocker
{
    explicit PipeUnblocker (const juce::File& f) : file (f) {}

    ~PipeUnblocker()
    {
        struct stat info;
        if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode))
            if (const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);
    }

    juce::File file;
};

class ScratchFolder
{
public:
    // The temporary folder is shared by test processes running side by side: a
    // name of this process's own keeps one from deleting another's folder.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vexmore-test-samples-" + juce::String (getpid()) + "-"
                                                    + juce::String::toHexString (juce::Random().nextInt64()),
                                                {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace vxmtest
