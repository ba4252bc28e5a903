// What a sample file costs before its row shows it loaded or refused: its
// format's reader opened on the file, its header walked ("open"), then every
// frame read as the sample cache reads it, a slice at a time, each checked as
// it is decoded ("open and read"), for
// each shape that once loaded as silence or gave the wrong reason, the worst
// walks the checks allow, and large honest files. CPU time of the benchmark's
// own thread, the least of the runs; each should stay under 250 ms.

#include "bench/BenchCosts.h"
#include "engine/samplefiles/OggVorbisSampleReader.h"
#include "engine/SampleCache.h"
#include "engine/samplefiles/SampleFileHeader.h"
#include "tests/common/SampleFileBytes.h"
#include "tests/common/SampleFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace vxmtest::sampleBytes;

constexpr double goalMilliseconds = 250.0;

struct Shape
{
    std::string name;
    juce::File file;
};

/** The shapes, written once to a folder of this run. */
class HostileFiles
{
public:
    HostileFiles()
    {
        folder.createDirectory();

        // Real files of JUCE's writers, 4000 frames of noise, to take apart.
        const auto noise = vxmtest::makeNoise (1, 4000);
        const auto flac = written ("source.flac", vxmtest::SampleFormat::flac16, noise, 44100.0);
        const auto ogg = written ("source.ogg", vxmtest::SampleFormat::oggVorbis, noise, 44100.0);
        const auto fmt = wavChunk ("fmt ", fmtBody (1, 1, 44100, 16));
        const auto long16 = ramp16 (4800);

        auto headerOnly = flac.substr (0, streamInfoEnd);
        headerOnly[4] = (char) (headerOnly[4] | 0x80);
        auto crossedBlocks = flac;
        crossedBlocks.replace (8, 2, be16 (0xffff));

        const auto junkChunks = fmt + "JUNK" + le32 (0xffffffffu) + Bytes (16, '\0') + wavChunk ("data", long16);
        const auto oddList = "INFOISFT" + le32 (1) + "x";

        // 10,000 odd chunks, none padded: the walk looks a byte either way at each.
        Bytes unpaddedChunks;
        for (int i = 0; i < 10000; ++i)
            unpaddedChunks += "LIST" + le32 ((juce::uint32) oddList.size()) + oddList;

        // Nearly as many metadata blocks as the FLAC walk allows, then the frames.
        Bytes flacManyBlocks = flac.substr (0, streamInfoEnd);
        flacManyBlocks[4] = (char) (flacManyBlocks[4] & 0x7f);
        for (int i = 0; i < 9998; ++i)
            flacManyBlocks += Bytes (1, '\x01') + be24 (0);
        flacManyBlocks += Bytes (1, '\x81') + be24 (0) + flac.substr (streamInfoEnd);

        add ("FLAC whose padding claims 16 MB past the end", ".flac", withFlacBlock (flac, 1, 0xffffffu, Bytes (64, '\0')));
        add ("FLAC whose picture block claims 2^24 bytes", ".flac",
             withFlacBlock (flac, 6, 0xffffffu, pictureBody (1u << 24, Bytes (16, '\0'))));
        add ("FLAC of only its STREAMINFO", ".flac", headerOnly);
        add ("FLAC whose smallest block is larger than its largest", ".flac", crossedBlocks);
        add ("Ogg Vorbis cut inside its first audio page", ".ogg", ogg.substr (0, (oggPage (ogg, 2) + oggPage (ogg, 3)) / 2));
        add ("WAVE_FORMAT_EXTENSIBLE of 0 frames", ".wav", riff (extensibleFmt() + wavChunk ("data", {})));
        add ("WAV streamed with its sizes at all ones", ".wav", riff (fmt + "data" + le32 (0xffffffffu) + long16, 0xffffffffu));
        add ("WAV with an odd LIST chunk without its pad byte", ".wav",
             riff (fmt + "LIST" + le32 ((juce::uint32) oddList.size()) + oddList + wavChunk ("data", long16)));
        add ("RF64 whose ds64 table gives its JUNK chunk 2^40 bytes", ".wav",
             rf64 (4 + 8 + 28 + 12 + junkChunks.size(), long16.size(), junkChunks, "JUNK" + le64 (juce::uint64 { 1 } << 40)));
        add ("WAV of 10,000 odd chunks without pad bytes", ".wav", riff (fmt + unpaddedChunks + wavChunk ("data", long16)));
        add ("FLAC of 10,000 metadata blocks", ".flac", flacManyBlocks);

        // Large honest files: a minute of stereo at 48 kHz.
        const auto minute = vxmtest::makeTones (2, 60 * 48000, 48000.0);
        add ("WAV, 24-bit stereo, one minute", ".wav", written ("minute.wav", vxmtest::SampleFormat::wav24, minute, 48000.0));
        const auto minuteFlac = written ("minute.flac", vxmtest::SampleFormat::flac16, minute, 48000.0);
        add ("FLAC, 16-bit stereo, one minute", ".flac", minuteFlac);
        add ("Ogg Vorbis, stereo, one minute", ".ogg", written ("minute.ogg", vxmtest::SampleFormat::oggVorbis, minute, 48000.0));

        // STREAMINFO's total-samples field (36 bits from byte 21) at 0: a length
        // the decoder must find by decoding the whole file when it is opened.
        auto noLength = minuteFlac;
        noLength[21] = (char) (noLength[21] & 0xf0);
        noLength.replace (22, 4, be32 (0));
        add ("FLAC, one minute, no length in STREAMINFO", ".flac", noLength);

        // A minute's frames that no decoder reads behind a valid STREAMINFO:
        // the decoder searches 4 MiB of them for one that decodes, at most.
        add ("FLAC, one minute of frames of random bytes", ".flac", withFlacFramesOfRandomBytes (minuteFlac, 3));
        add ("FLAC, one minute of sync codes followed by random bytes", ".flac", withFlacFramesOfSyncCodesAndRandomBytes (minuteFlac, 3));
        add ("FLAC, one minute with a bit flipped every 64 bytes", ".flac", withFlacFramesBitFlipped (minuteFlac));

        // Shapes that change at the very end: every frame before is walked.
        const auto minuteFlac24 = written ("minute24.flac", vxmtest::SampleFormat::flac24, minute, 48000.0);
        add ("FLAC, one minute, whose last frames are 24-bit", ".flac",
             flacSplicedAt (minuteFlac, minuteFlac24, flacFrameEnds (minuteFlac).size() - 2));
        add ("Ogg Vorbis, stereo, one minute, then a mono stream", ".ogg",
             fileBytes (folder.getChildFile ("minute.ogg"))
                 + written ("second.ogg", vxmtest::SampleFormat::oggVorbis, vxmtest::makeTones (1, 48000, 48000.0), 48000.0));

        // Streams of one shape joined end to end, each a tenth of a second
        // with a serial of its own (what a link costs is its headers): as
        // many as are read, and one more.
        const auto tenth = written ("link.ogg", vxmtest::SampleFormat::oggVorbis, vxmtest::makeTones (2, 4800, 48000.0), 48000.0);
        Bytes links;
        for (juce::uint32 link = 1; link <= (juce::uint32) vxm::OggVorbisSampleReader::maxLinks; ++link)
            links += withOggSerial (tenth, link);
        add ("Ogg Vorbis of 256 streams of 0.1 s joined", ".ogg", links);
        add ("Ogg Vorbis of 257 streams of 0.1 s joined", ".ogg", links + withOggSerial (tenth, 257));

        // A second link under the first one's serial number, its codebooks
        // its own; and comments of 100 MB before a second of audio, which are
        // refused from their pages' sizes, at the 16 MB read of them.
        const auto second = vxmtest::makeTones (2, 48000, 48000.0);
        add ("Ogg Vorbis of 0.1 s, then a minute, under one serial", ".ogg",
             oggVorbis (vxmtest::makeTones (2, 4800, 48000.0), 48000.0, 0.0f, 1) + oggVorbis (minute, 48000.0, 1.0f, 1));
        add ("Ogg Vorbis whose comments take 100 MB", ".ogg", oggVorbis (second, 48000.0, 0.4f, 1, 100 << 20));
    }

    ~HostileFiles() { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("vexmore-hostile-samples", {}, false);
    std::vector<Shape> shapes;

private:
    Bytes written (const juce::String& name, vxmtest::SampleFormat format, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = folder.getChildFile (name);
        vxmtest::writeSampleFile (file, format, audio, rate);
        return fileBytes (file);
    }

    void add (const std::string& name, const char* extension, const Bytes& bytes)
    {
        const auto file = folder.getChildFile ("shape" + juce::String ((int) shapes.size()) + extension);
        file.replaceWithData (bytes.data(), bytes.size());
        shapes.push_back ({ name, file });
    }
};

HostileFiles& files()
{
    static HostileFiles instance;
    return instance;
}

struct Figures
{
    std::string outcome;
    double openMs = 1.0e30, readMs = 1.0e30;
};

std::map<int, Figures>& figures()
{
    static std::map<int, Figures> table;
    return table;
}

/** Opens the file as the cache does and, with `read`, reads every frame a
    slice at a time into a buffer of two channels; says what came of it. */
std::string loadAsTheCacheDoes (const juce::File& file, bool read)
{
    juce::String problem;
    const auto reader = vxm::SampleFileHeader::openReader (file, problem);

    if (reader == nullptr)
        return problem.toStdString();

    auto frames = reader->lengthInFrames;

    if (read)
    {
        juce::AudioBuffer<float> buffer (2, (int) frames);

        for (juce::int64 position = 0; position < frames;)
        {
            const auto wanted = (int) std::min<juce::int64> (vxm::SampleCache::framesPerSlice, frames - position);
            const auto got = reader->readNext (buffer, (int) position, wanted);

            if (got < 0)
                return reader->problem.toStdString();

            position += got;

            if (got < wanted)
                frames = position;
        }
    }

    return "plays " + std::to_string (frames) + " frames";
}

/** The shapes HostileFiles writes; registered by number, so that the files
    are written only when a benchmark of them runs. */
constexpr int numShapes = 24;

void allShapes (benchmark::internal::Benchmark* benchmark)
{
    for (int i = 0; i < numShapes; ++i)
        for (const int read : { 0, 1 })
            benchmark->Args ({ i, read });
}

void HostileSample (benchmark::State& state)
{
    const auto index = (int) state.range (0);
    const auto read = state.range (1) != 0;
    if (files().shapes.size() != (size_t) numShapes)
    {
        state.SkipWithError ("the number of shapes registered is not the number written");
        return;
    }

    const auto& shape = files().shapes[(size_t) index];
    state.SetLabel (shape.name);

    std::string outcome;
    const auto seconds = vxmbench::cpuSecondsOf (state, [&] { outcome = loadAsTheCacheDoes (shape.file, read); });
    const auto milliseconds = 1000.0 * seconds / (double) state.iterations();
    state.counters["cpu_ms"] = milliseconds;

    auto& figure = figures()[index];
    figure.outcome = outcome;
    auto& kept = read ? figure.readMs : figure.openMs;
    kept = std::min (kept, milliseconds);
}

const vxmbench::Table table ([]
{
    if (figures().empty())
        return;

    std::printf ("\nSample files: thread CPU ms to accept or refuse (open), and to read every frame too; goal under %.0f ms\n",
                 goalMilliseconds);
    std::printf ("%-56s %9s %9s  %s\n", "shape", "open", "and read", "outcome");

    for (const auto& [index, figure] : figures())
    {
        const auto worst = std::max (figure.openMs < 1.0e29 ? figure.openMs : 0.0, figure.readMs < 1.0e29 ? figure.readMs : 0.0);
        std::printf ("%-56s %9.3f %9.3f  %s%s\n", files().shapes[(size_t) index].name.c_str(), figure.openMs, figure.readMs,
                     figure.outcome.c_str(), worst > goalMilliseconds ? "  OVER THE GOAL" : "");
    }
});
} // namespace

BENCHMARK (HostileSample)->Apply (allShapes)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly (true);
