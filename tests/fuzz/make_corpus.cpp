// Writes the seed documents of the fuzz corpora, as the processor itself saves
// them. Run it again when the document changes shape:
//   tests/run-isolated.sh build-asan/tests/fuzz/fuzz_make_corpus tests/fuzz/corpus

#include "tests/fuzz/FuzzChecks.h"

#include "model/DocumentLimits.h"

#include "tests/common/PngFiles.h"
#include "tests/common/SampleFileBytes.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/SettledLoads.h"
#include "tests/common/ZipArchives.h"

#include <BinaryData.h>

#include <functional>
#include <iostream>

namespace
{
bool writeHostState (VexmoreAudioProcessor& processor, const juce::File& file)
{
    const auto state = vxmfuzz::stateBytes (processor);
    return file.replaceWithData (state.getData(), state.getSize());
}

bool writePreset (VexmoreAudioProcessor& processor, bool withSamples, const juce::File& file)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    if (! folder.createDirectory())
        return false;

    auto saved = folder.getChildFile (file.getFileNameWithoutExtension() + ".xml");
    const bool written = processor.savePreset (saved, withSamples) && saved.copyFileTo (file);
    folder.deleteRecursively();
    return written;
}

/** A host state as the host keeps it, holding `text`. */
juce::MemoryBlock hostStateOf (const std::string& text)
{
    juce::MemoryBlock state;
    juce::MemoryOutputStream out (state, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return state;
}

/** The document with `bytes` put first in the value of the attribute, which
    is added to the root where the document has none. */
std::string withBytesIn (std::string text, const std::string& attribute, const std::string& bytes)
{
    const auto at = text.find (" " + attribute + "=\"");
    if (at == std::string::npos)
        return text.insert (text.find ("<vexmore") + 8, " " + attribute + "=\"" + bytes + "\"");

    return text.insert (at + attribute.size() + 3, bytes);
}

// Documents of ours with bytes that are no UTF-8 in each of their texts: the
// sample path in every shape that once got through or held the loader for
// good, every other text in the first of them.
bool writeNotUtf8Documents (VexmoreAudioProcessor& processor, const juce::File& hostStates, const juce::File& presets)
{
    const std::pair<const char*, std::string> shapes[] = {
        { "utf16-mark", "\xFF\xFE//" }, { "lone-fe", "\xFE" }, { "lone-ff", "\xFF" }, { "c3-alone", "\xC3" },
        { "f4-90", "\xF4\x90" }, { "overlong-slash", "\xC0\xAF" }, { "surrogate", "\xED\xA0\x80" },
    };
    const char* texts[] = { "filename", "id", "macro1_name", "macro2_name", "macro3_name", "macro4_name", "preset_name", "preset_category" };

    const auto state = vxmfuzz::stateBytes (processor);
    size_t length = 0;
    const auto* stateText = qlw::XmlDocumentGuard::textOfBinaryState (state.getData(), (int) state.getSize(), length);
    const std::string hostText (stateText, length);
    const auto presetText = processor.getStateAsText().toStdString();

    bool ok = true;
    for (const auto* text : texts)
    {
        for (const auto& [shape, bytes] : shapes)
        {
            if (text != texts[0] && shape != shapes[0].first)
                continue;

            const auto name = juce::String ("not-utf8-") + text + "-" + shape;
            const auto hostState = hostStateOf (withBytesIn (hostText, text, bytes));
            const auto preset = withBytesIn (presetText, text, bytes);
            ok = ok && hostStates.getChildFile (name + ".state").replaceWithData (hostState.getData(), hostState.getSize());
            ok = ok && presets.getChildFile (name + ".xml").replaceWithData (preset.data(), preset.size());
        }
    }

    return ok;
}

// What the round trip starts from, besides the presets: texts that are long
// once written (a path of ampersands, names in other scripts), characters
// spelt as entities, a surrogate among them, and a preset in UTF-16.
bool writeRoundTripDocuments (const juce::File& folder)
{
    VexmoreAudioProcessor processor;
    vxmfuzz::buildExampleDocument (processor);
    auto path = juce::String ("/home/musician");
    for (int i = 0; i < 3; ++i)
        path += "/" + juce::String::repeatedString ("&", 250);
    processor.getController().getSampleListState().addFiles ({ juce::File (path + "/kick \"one\" <1>.wav"),
                                                                juce::File (juce::String::fromUTF8 ("/home/musician/\xd0\xb6\xd0\xb0\xd0\xbc/\xf0\x9f\x98\x80.wav")) });
    processor.setMacroName (1, juce::String::fromUTF8 ("\xe6\xbc\xa2\xe5\xad\x97 & <\"x\">"));
    const auto text = processor.getStateAsText().toStdString();

    auto withEntities = std::string (text).insert (text.find ("<vexmore") + 8, " note=\"&#xD800;&#1114111;&#9;\"");
    const std::string drive ("\"Drive\"");
    withEntities.replace (withEntities.find (drive), drive.size(), "\"&#128512;&#x41;&amp;&lt;&#10;\"");

    std::string utf16 = "\xFF\xFE";
    const auto asText = juce::String::fromUTF8 (text.data(), (int) text.size());
    for (const auto* unit = asText.toUTF16().getAddress(); *unit != 0; ++unit)
    {
        utf16.push_back ((char) (*unit & 0xff));
        utf16.push_back ((char) (*unit >> 8));
    }

    const std::pair<const char*, std::string> documents[] = {
        { "long-texts.xml", text },
        { "entities.xml", withEntities },
        { "utf16.xml", utf16 },
    };

    bool ok = folder.createDirectory().wasOk();
    for (const auto& [name, bytes] : documents)
        ok = ok && folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
    return ok;
}

/** A processor whose document `fill` made with paths as long as the
    document still takes, found by halving: `fill` says whether it could add
    its rows with paths of that many bytes. */
std::unique_ptr<VexmoreAudioProcessor> fullest (const std::function<bool (VexmoreAudioProcessor&, int pathBytes)>& fill)
{
    int fits = 100, passes = 5000;
    while (passes - fits > 1)
    {
        const auto bytes = (fits + passes) / 2;
        VexmoreAudioProcessor processor;
        (fill (processor, bytes) ? fits : passes) = bytes;
    }

    auto processor = std::make_unique<VexmoreAudioProcessor>();
    fill (*processor, fits);
    return processor;
}

/** Rows of missing samples under paths `bytes` long beginning with
    `marks`, asked of the sample cache as a musician's added files are. */
bool withSamples (VexmoreAudioProcessor& processor, int rows, const juce::String& marks, int bytes)
{
    auto path = "/missing/" + marks;
    path += juce::String::repeatedString ("p", bytes - 10 - (int) path.getNumBytesAsUTF8());

    juce::Array<juce::File> files;
    for (int i = 0; i < rows; ++i)
        files.add (juce::File (path + "/" + juce::String (1000 + i) + ".wav"));
    auto& samples = processor.getController().getSampleListState();
    const auto before = samples.getNumRows();
    processor.getController().addSamples (files);
    return samples.getNumRows() > before;
}

/** Every list but the samples at its row limit. */
void withFullLists (VexmoreAudioProcessor& processor)
{
    auto& controller = processor.getController();
    for (int i = 0; i < vxm::ListStateBase::maxRows; ++i)
    {
        controller.getAmplitudeListState().addRow (-1);
        controller.getPitchListState().addRow (-1);
        controller.getFilterListState().addRow (-1);
        controller.getEffectListState().addRow (-1);
    }
}

// Documents as full as the instrument lets them be of 1,024 samples that are
// missing: under paths of letters, saved once the loads have marked every
// row, and under paths that begin with 25 ">" and 25 tabs each, saved as the
// instrument spells them ("&gt;", "&#9;") and written as they are, which a
// text may do.
bool writeNearLimitMissingSamples (const juce::File& folder)
{
    const auto arrowsAndTabs = juce::String::repeatedString (">", 25) + juce::String::repeatedString ("\t", 25);
    const auto letters = fullest ([] (auto& processor, int bytes) { return withSamples (processor, vxm::ListStateBase::maxRows, {}, bytes); });
    const auto spelt = fullest ([&arrowsAndTabs] (auto& processor, int bytes)
                                { return withSamples (processor, vxm::ListStateBase::maxRows, arrowsAndTabs, bytes); });
    if (! vxmtest::settleSampleLoads())
        return false;

    // Each entity back as its character, in one pass: juce::String::replace
    // copies the whole text again for every match.
    const auto spelling = spelt->getStateAsText().toStdString();
    std::string raw;
    for (size_t at = 0; at < spelling.size();)
    {
        const auto arrow = spelling.compare (at, 4, "&gt;") == 0;
        const auto tab = spelling.compare (at, 4, "&#9;") == 0;
        raw += arrow ? '>' : tab ? '\t' : spelling[at];
        at += arrow || tab ? 4 : 1;
    }

    return writePreset (*letters, false, folder.getChildFile ("near-limit-missing-samples.xml"))
           && writePreset (*spelt, false, folder.getChildFile ("near-limit-missing-samples-spelt.xml"))
           && folder.getChildFile ("near-limit-missing-samples-raw.xml").replaceWithData (raw.data(), raw.size());
}

// Documents near the size limit, as the instrument saves them, every list
// but the samples full: a thousand samples under the longest paths the
// document takes, which laid out would pass the limit and so are written on
// one line, and rows whose paths bring the laid-out file to just under it.
bool writeNearLimitDocuments (const juce::File& folder)
{
    const auto oneLine = fullest ([] (auto& processor, int bytes)
    {
        withFullLists (processor);
        return withSamples (processor, 1000, {}, bytes);
    });

    // The laid-out size grows by a byte a row for each byte of path.
    VexmoreAudioProcessor measured;
    withFullLists (measured);
    withSamples (measured, 1000, {}, 2000);
    const auto laidOut = (juce::int64) measured.createStateXml (false)->toString().getNumBytesAsUTF8();
    const auto room = (juce::int64) vxm::DocumentLimits::bytes - 2000 - laidOut;
    VexmoreAudioProcessor laidOutJustUnder;
    withFullLists (laidOutJustUnder);
    const auto fitsLaidOut = withSamples (laidOutJustUnder, 1000, {}, 2000 + (int) (room / 1000));

    return fitsLaidOut && writePreset (*oneLine, false, folder.getChildFile ("near-limit-one-line.xml"))
           && writePreset (laidOutJustUnder, false, folder.getChildFile ("near-limit-laid-out.xml"))
           && writeNearLimitMissingSamples (folder);
}

// Content packs: a good one, a deflated one, and the hostile shapes the
// unpacker refuses, so the fuzzer starts from each of them.
bool writeContentPacks (const juce::File& folder)
{
    using vxmtest::ZipItem;
    auto pack = vxmtest::packOfVersion (8);
    const auto with = [&] (ZipItem item)
    {
        auto items = pack;
        items.insert (items.begin() + 1, std::move (item));
        return vxmtest::makeZip (items);
    };

    auto badChecksum = pack;
    badChecksum[1].wrongCrc = true;

    const std::pair<const char*, std::string> packs[] = {
        { "good.zip", vxmtest::makeZip (pack) },
        { "deflated.zip", vxmtest::makeDeflatedZip (pack) },
        { "backup-names.zip", with ({ ".vexmore-replaced/Presets/User/Mine.xml", "junk" }) },
        { "staging-names.zip", with ({ ".vexmore-unpacking1/Samples/Silence.wav", "junk" }) },
        { "backup-names-then-samples-as-file.zip",
          vxmtest::makeZip ({ { "Presets/User/Mine.xml", "new" }, { ".vexmore-replaced/Presets/User/Mine.xml", "junk" },
                              { "Samples", "file" }, { ".contentVersion", "8" } }) },
        { "samples-as-file.zip", vxmtest::makeZip ({ { "Presets/User/Mine.xml", "new" }, { "Samples", "file" }, { ".contentVersion", "8" } }) },
        { "three-dots.zip", with ({ "Samples/.../x.wav", "x" }) },
        { "broken-utf8-name.zip", with ({ "Samples/x\xe2\x82", "x" }) },
        { "deep-path.zip", with ({ juce::String::repeatedString ("d/", 2000).toStdString() + "x.wav", "x" }) },
        { "climbing.zip", with ({ "Samples/../../x.wav", "x" }) },
        { "link.zip", with ({ "Samples/link.wav", "/etc/passwd", 0120777 }) },
        { "bad-checksum.zip", vxmtest::makeZip (badChecksum) },
        { "short-count.zip", vxmtest::makeZip (pack, { 2 }) },
        { "zip64.zip", vxmtest::makeZip (pack, { -1, true }) },
        { "encrypted.zip", with ({ "Samples/x.wav", "x", 0100644, -1, false, 1 }) },
        { "bzip2.zip", with ({ "Samples/x.wav", "BZh9", 0100644, -1, false, 0, 12 }) },
        { "overlapping.zip", vxmtest::makeOverlappingZip (8, 4096) },
    };

    bool ok = folder.createDirectory().wasOk();

    for (const auto& [name, bytes] : packs)
        ok = ok && folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());

    return ok;
}
} // namespace

/** The "fmt " chunk of 16-bit mono PCM at 44.1 kHz. */
void writeMonoFormatChunk (juce::OutputStream& out)
{
    out.write ("fmt ", 4);
    out.writeInt (16);
    for (const int field : { 1, 1 })
        out.writeShort ((short) field);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
}

/** A WAV of 16-bit mono at 44.1 kHz: its format chunk, `between`, then the
    data chunk with the size given and 64 bytes of audio. */
std::string oddWav (const std::string& between, juce::uint32 dataSize, juce::uint32 riffSize = 0xffffffffu)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) riffSize);
    out.write ("WAVE", 4);
    writeMonoFormatChunk (out);
    out.write (between.data(), between.size());
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    out.writeRepeatedByte (0x11, 64);
    return std::string ((const char*) out.getData(), out.getDataSize());
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string ((const char*) block.getData(), block.getSize());
}

/** The shapes that once loaded as silence or were refused for the wrong
    reason: sizes left at all ones, a chunk without its pad byte (WAV and
    AIFF), a ds64 table giving a chunk more than the file, an RF64 size of 0,
    no frames, FLAC metadata running past the end or alone, crossed block
    sizes, FLAC frames that do not decode, and Ogg cut inside an audio page. */
bool writeOddSampleFiles (const juce::File& folder)
{
    using namespace std::string_literals;
    const auto flac = bytesOf (folder.getChildFile ("flac-16-bit.flac"));
    const auto ogg = bytesOf (folder.getChildFile ("ogg-vorbis.ogg"));
    constexpr size_t streamInfoEnd = 4 + 4 + 34;

    // A FLAC metadata block put in after STREAMINFO, which hands it its last mark.
    const auto withBlock = [&] (const std::string& header)
    {
        auto bytes = flac;
        const auto last = (char) (bytes[4] & 0x80);
        bytes[4] = (char) (bytes[4] & 0x7f);
        auto block = header;
        block[0] = (char) (block[0] | last);
        return bytes.substr (0, streamInfoEnd) + block + std::string (64, '\0') + bytes.substr (streamInfoEnd);
    };

    auto headerOnly = flac.substr (0, streamInfoEnd);
    headerOnly[4] = (char) (headerOnly[4] | 0x80);
    auto crossedBlocks = flac;
    crossedBlocks[8] = (char) 0xff;

    // The third page is the first of audio, after the identification and the setup.
    size_t page = 0;
    for (int i = 0; i < 3 && page != std::string::npos; ++i)
        page = ogg.find ("OggS", i == 0 ? 0 : page + 1);
    const auto cutOgg = ogg.substr (0, page == std::string::npos ? ogg.size() / 2 : page + 40);

    // FLAC frames that no decoder reads behind a valid STREAMINFO, and a
    // frame whose checksum fails.
    namespace shapes = vxmtest::sampleBytes;
    const auto framesStart = shapes::flacFramesStart (flac);
    const auto garbageFrames = shapes::withFlacFramesOfRandomBytes (flac, 5);
    auto frameDamaged = flac;
    if (framesStart + 20 < flac.size())
        frameDamaged[framesStart + 20] = (char) (flac[framesStart + 20] ^ 0x10);

    const auto unpaddedAiff = shapes::form ("AIFF", "NAME" + shapes::be32 (3) + "abc" + shapes::commChunk (32)
                                                        + shapes::ssndChunk (std::string (64, '\x11')));
    const auto rf64SizeZero = shapes::rf64 (0, 64, shapes::wavChunk ("fmt ", shapes::fmtBody (1, 1, 44100, 16))
                                                       + shapes::wavChunk ("data", std::string (64, '\x11')));

    const std::string extensibleNoFrames = "RIFF\x3c\0\0\0WAVEfmt \x28\0\0\0\xfe\xff\x01\0\x44\xac\0\0\x88\x58\x01\0"
                                           "\x02\0\x10\0\x16\0\x10\0\x04\0\0\0\x01\0\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71" "data\0\0\0\0"s;

    const std::pair<const char*, std::string> files[] = {
        { "wav-streamed-sizes.wav", oddWav ({}, 0xffffffffu) },
        { "wav-unpadded-odd-list.wav", oddWav ("LIST\x0d\0\0\0INFOISFT\x01\0\0\0x"s, 64, 4 + 24 + 21 + 8 + 64) },
        { "wav-extensible-no-frames.wav", extensibleNoFrames },
        { "flac-header-only.flac", headerOnly },
        { "flac-padding-past-the-end.flac", withBlock ("\x01\xff\xff\xff"s) },
        { "flac-picture-past-the-end.flac", withBlock ("\x06\xff\xff\xff"s) },
        { "flac-smallest-block-over-largest.flac", crossedBlocks },
        { "ogg-cut-in-an-audio-page.ogg", cutOgg },
        { "flac-frames-garbage.flac", garbageFrames },
        { "flac-frame-damaged.flac", frameDamaged },
        { "aiff-unpadded-odd-chunks.aiff", unpaddedAiff },
        { "rf64-riff-size-zero.wav", rf64SizeZero },
    };

    bool ok = ! flac.empty() && ! ogg.empty();
    for (const auto& [name, bytes] : files)
        ok = ok && folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());

    // RF64 whose ds64 table gives its JUNK chunk 2^40 bytes, before the data.
    juce::MemoryOutputStream rf64;
    rf64.write ("RF64", 4);
    rf64.writeInt (-1);
    rf64.write ("WAVEds64", 8);
    rf64.writeInt (28 + 12);
    rf64.writeInt64 (4 + 48 + 24 + 24 + 8 + 64);
    rf64.writeInt64 (64);
    rf64.writeInt64 (32);
    rf64.writeInt (1);
    rf64.write ("JUNK", 4);
    rf64.writeInt64 (juce::int64 { 1 } << 40);
    writeMonoFormatChunk (rf64);
    rf64.write ("JUNK", 4);
    rf64.writeInt (-1);
    rf64.writeRepeatedByte (0, 16);
    rf64.write ("data", 4);
    rf64.writeInt (64);
    rf64.writeRepeatedByte (0x11, 64);
    return ok && folder.getChildFile ("rf64-ds64-table-junk.wav").replaceWithData (rf64.getData(), rf64.getDataSize());
}

/** Streams whose later audio has another shape than their start: FLAC whose
    frames turn 24-bit, mono, stereo or 44.1 kHz partway (frames of another
    encode spliced in, checksums intact), and Ogg Vorbis streams joined end
    to end, of other channels or rates, and of the same, some under one
    serial number (their headers each link's own); and an Ogg Vorbis stream
    with a tag among its comments, whose packet spans pages. */
bool writeShapeChangingSampleFiles (const juce::File& folder)
{
    using vxmtest::SampleFormat;
    const auto scratch = folder.getChildFile ("scratch.tmp");

    // Three FLAC frames of 4096, or a second of Ogg: short, and quick to fuzz.
    const auto encode = [&] (SampleFormat format, int channels, double rate)
    {
        const auto frames = format == SampleFormat::oggVorbis ? 4800 : 3 * 4096;
        const auto written = vxmtest::writeSampleFile (scratch, format, vxmtest::makeTones (channels, frames, rate), rate);
        return written ? bytesOf (scratch) : std::string();
    };

    namespace shapes = vxmtest::sampleBytes;

    // STREAMINFO's total-samples field (36 bits from byte 21) set, and its
    // smallest frame (bytes 12 to 14) left unsaid, as an encoder that could
    // not go back to write them leaves them.
    const auto withFlacLength = [] (std::string flac, juce::uint32 frames)
    {
        flac.replace (12, 3, shapes::be24 (0));
        flac[21] = (char) (flac[21] & 0xf0);
        flac.replace (22, 4, shapes::be32 (frames));
        return flac;
    };

    const auto stereo = encode (SampleFormat::flac16, 2, 48000.0);
    const auto mono = encode (SampleFormat::flac16, 1, 48000.0);
    const auto stereoOgg = encode (SampleFormat::oggVorbis, 2, 48000.0);

    const std::pair<const char*, std::string> files[] = {
        { "flac-frames-turn-24-bit.flac", shapes::flacSplicedAt (stereo, encode (SampleFormat::flac24, 2, 48000.0), 1) },
        { "flac-frames-turn-mono.flac", shapes::flacSplicedAt (stereo, mono, 1) },
        { "flac-frames-turn-stereo.flac", shapes::flacSplicedAt (mono, stereo, 1) },
        { "flac-frames-turn-44k.flac", shapes::flacSplicedAt (stereo, encode (SampleFormat::flac16, 2, 44100.0), 1) },
        { "ogg-chained-stereo-then-mono.ogg", stereoOgg + encode (SampleFormat::oggVorbis, 1, 48000.0) },
        { "ogg-chained-mono-then-stereo.ogg", encode (SampleFormat::oggVorbis, 1, 48000.0) + stereoOgg },
        { "ogg-chained-48k-then-44k.ogg", stereoOgg + encode (SampleFormat::oggVorbis, 2, 44100.0) },
        { "ogg-chained-same-shape.ogg", stereoOgg + encode (SampleFormat::oggVorbis, 2, 48000.0) },
        { "ogg-chained-five-streams.ogg", shapes::withOggSerial (stereoOgg, 1) + shapes::withOggSerial (stereoOgg, 2)
                                              + shapes::withOggSerial (stereoOgg, 3) + shapes::withOggSerial (stereoOgg, 4)
                                              + shapes::withOggSerial (stereoOgg, 5) },
        { "ogg-chained-one-serial-two-qualities.ogg",
          shapes::oggVorbis (vxmtest::makeTones (2, 4800, 48000.0), 48000.0, 0.0f, 1)
              + shapes::oggVorbis (vxmtest::makeTones (2, 4800, 48000.0), 48000.0, 1.0f, 1) },
        { "ogg-chained-one-serial-stereo-then-mono.ogg",
          shapes::withOggSerial (stereoOgg, 9) + shapes::withOggSerial (encode (SampleFormat::oggVorbis, 1, 48000.0), 9) },
        { "ogg-comment-over-pages.ogg", shapes::oggVorbis (vxmtest::makeTones (1, 4800, 48000.0), 48000.0, 0.4f, 1, 70000) },
        { "flac-claims-more-than-its-frames.flac", withFlacLength (stereo, 10 * 4096) },
        { "flac-no-length.flac", withFlacLength (stereo, 0) },
    };

    bool ok = true;
    for (const auto& [name, bytes] : files)
        ok = ok && ! bytes.empty() && folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());

    scratch.deleteFile();
    return ok;
}

// Sample files: a short one of every format and depth the cache reads, made
// by JUCE's own writers, plus RF64 and AIFF-C forms written by hand.
bool writeSampleFiles (const juce::File& folder)
{
    using vxmtest::SampleFormat;
    bool ok = folder.createDirectory().wasOk();
    const auto audio = vxmtest::makeNoise (2, 300);

    for (const auto format : { SampleFormat::wav16, SampleFormat::wav24, SampleFormat::wavFloat, SampleFormat::aiff16,
                               SampleFormat::flac16, SampleFormat::flac24, SampleFormat::oggVorbis })
    {
        const auto name = juce::String (vxmtest::describe (format)).replace (" ", "-").toLowerCase();
        ok = ok && vxmtest::writeSampleFile (folder.getChildFile (name + vxmtest::extensionOf (format)), format, audio, 44100.0);
    }

    juce::MemoryOutputStream rf64;
    rf64.write ("RF64", 4);
    rf64.writeInt (-1);
    rf64.write ("WAVEds64", 8);
    rf64.writeInt (28);
    rf64.writeInt64 (4 + 36 + 24 + 8 + 64);
    rf64.writeInt64 (64);
    rf64.writeInt64 (32);
    rf64.writeInt (0);
    writeMonoFormatChunk (rf64);
    rf64.write ("data", 4);
    rf64.writeInt (-1);
    rf64.writeRepeatedByte (0x11, 64);
    ok = ok && folder.getChildFile ("rf64.wav").replaceWithData (rf64.getData(), rf64.getDataSize());

    juce::MemoryOutputStream aifc;
    aifc.write ("FORM", 4);
    aifc.writeIntBigEndian (4 + 8 + 24 + 16 + 64);
    aifc.write ("AIFCCOMM", 8);
    aifc.writeIntBigEndian (24);
    aifc.writeShortBigEndian (1);
    aifc.writeIntBigEndian (32);
    aifc.writeShortBigEndian (16);
    aifc.write ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    aifc.write ("sowt\0\0", 6);
    aifc.write ("SSND", 4);
    aifc.writeIntBigEndian (8 + 64);
    aifc.writeIntBigEndian (0);
    aifc.writeIntBigEndian (0);
    aifc.writeRepeatedByte (0x11, 64);
    ok = ok && folder.getChildFile ("aifc-sowt.aif").replaceWithData (aifc.getData(), aifc.getDataSize());
    return ok && writeOddSampleFiles (folder) && writeShapeChangingSampleFiles (folder);
}

// Skin pictures: a small one of each colour type and depth the checker lets
// through, interlaced too, each row with another filter; then the damaged
// shapes it refuses, named "refused-", so the fuzzer starts from both sides.
juce::MemoryBlock pictureRows (int width, int height, int bitsPerPixel, bool interlaced)
{
    return vxmtest::pictureRowsOf (width, height, bitsPerPixel, interlaced, 7, [] (int row) { return row % 5; });
}

bool writeSkinPictures (const juce::File& folder)
{
    using vxmtest::headerOf;
    using vxmtest::pngOf;
    const auto idat = [] (int width, int height, int bitsPerPixel, bool interlaced = false)
    {
        const auto rows = pictureRows (width, height, bitsPerPixel, interlaced);
        return vxmtest::zlibOf (rows.getData(), rows.getSize());
    };
    const auto bytes = [] (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (const auto v : values)
        {
            const auto byte = (juce::uint8) v;
            block.append (&byte, 1);
        }
        return block;
    };
    const auto palette = bytes ({ 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255 }); // four, for two bits
    const auto rgba = idat (9, 6, 32);
    const auto end = vxmtest::PngChunk { "IEND", {} };

    auto badChecksum = pngOf ({ { "IHDR", headerOf (9, 6, 8, 6) }, { "IDAT", rgba }, end });
    static_cast<char*> (badChecksum.getData())[40] ^= 0x10;

    juce::Image drawn (juce::Image::ARGB, 24, 16, true);
    juce::Graphics (drawn).fillCheckerBoard ({ 24.0f, 16.0f }, 4.0f, 4.0f, juce::Colours::darkred, juce::Colours::transparentWhite);
    juce::MemoryOutputStream written;
    juce::PNGImageFormat().writeImageToStream (drawn, written);

    const std::pair<const char*, juce::MemoryBlock> pictures[] {
        { "grey-1.png", pngOf ({ { "IHDR", headerOf (13, 5, 1, 0) }, { "IDAT", idat (13, 5, 1) }, end }) },
        { "grey-8-transparent.png",
          pngOf ({ { "IHDR", headerOf (9, 6, 8, 0) }, { "tRNS", bytes ({ 0, 7 }) }, { "IDAT", idat (9, 6, 8) }, end }) },
        { "grey-alpha-8.png", pngOf ({ { "IHDR", headerOf (9, 6, 8, 4) }, { "IDAT", idat (9, 6, 16) }, end }) },
        { "rgb-8-transparent.png",
          pngOf ({ { "IHDR", headerOf (9, 6, 8, 2) }, { "tRNS", bytes ({ 0, 1, 0, 2, 0, 3 }) }, { "IDAT", idat (9, 6, 24) }, end }) },
        { "rgba-8.png", pngOf ({ { "IHDR", headerOf (9, 6, 8, 6) }, { "IDAT", rgba }, end }) },
        { "rgba-16.png", pngOf ({ { "IHDR", headerOf (9, 6, 16, 6) }, { "IDAT", idat (9, 6, 64) }, end }) },
        { "palette-2.png", pngOf ({ { "IHDR", headerOf (11, 6, 2, 3) }, { "PLTE", palette }, { "tRNS", bytes ({ 0, 128 }) },
                                    { "IDAT", idat (11, 6, 2) }, end }) },
        { "rgb-8-interlaced.png", pngOf ({ { "IHDR", headerOf (11, 9, 8, 2, 1) }, { "IDAT", idat (11, 9, 24, true) }, end }) },
        { "rgba-8-split-with-text.png", [&]
          {
              const auto half = rgba.getSize() / 2;
              return pngOf ({ { "IHDR", headerOf (9, 6, 8, 6) }, { "gAMA", bytes ({ 0, 0, 0xb1, 0x8f }) },
                              { "tEXt", juce::MemoryBlock ("Title\0panel", 11) }, { "IDAT", { rgba.getData(), half } },
                              { "IDAT", { static_cast<const char*> (rgba.getData()) + half, rgba.getSize() - half } }, end });
          }() },
        { "written-by-juce.png", written.getMemoryBlock() },
        { "refused-bad-checksum.png", badChecksum },
        { "refused-cut-image-data.png",
          pngOf ({ { "IHDR", headerOf (9, 6, 8, 6) }, { "IDAT", { rgba.getData(), rgba.getSize() / 2 } }, end }) },
        { "refused-4096-square.png", pngOf ({ { "IHDR", headerOf (4096, 4096, 8, 6) }, { "IDAT", rgba }, end }) },
        { "refused-filter-5.png", [&]
          {
              auto rows = pictureRows (9, 6, 32, false);
              static_cast<char*> (rows.getData())[3 * (1 + 9 * 4)] = 5;
              return pngOf ({ { "IHDR", headerOf (9, 6, 8, 6) }, { "IDAT", vxmtest::zlibOf (rows.getData(), rows.getSize()) }, end });
          }() },
        { "refused-palette-missing.png", pngOf ({ { "IHDR", headerOf (11, 6, 2, 3) }, { "IDAT", idat (11, 6, 2) }, end }) },
        // At the bound on what a picture may cost to decode: just inside (blank
        // rows, which deflate to a few KB) and just outside it.
        { "rgba-16-at-the-decode-bound.png", vxmtest::picturePngOf (2048, 1024, 16, 6, false, -1, 0, 9) },
        { "rgba-8-interlaced-inside-the-decode-bound.png", vxmtest::picturePngOf (2048, 1365, 8, 6, true, -1, 0, 9) },
        { "refused-rgba-16-past-the-decode-bound.png", pngOf ({ { "IHDR", headerOf (2048, 1025, 16, 6) }, { "IDAT", rgba }, end }) },
        { "refused-rgba-8-interlaced-past-the-decode-bound.png",
          pngOf ({ { "IHDR", headerOf (2048, 1366, 8, 6, 1) }, { "IDAT", rgba }, end }) },
        { "refused-8192-by-512.png", pngOf ({ { "IHDR", headerOf (8192, 512, 8, 6) }, { "IDAT", rgba }, end }) },
    };

    bool ok = folder.createDirectory().wasOk();

    for (const auto& [name, png] : pictures)
        ok = ok && folder.getChildFile (name).replaceWithData (png.getData(), png.getSize());

    return ok;
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_make_corpus <corpus folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto hostStates = corpus.getChildFile ("host_state");
    const auto presets = corpus.getChildFile ("preset_file");
    const auto roundTrips = corpus.getChildFile ("round_trip");
    const auto layouts = corpus.getChildFile ("layout");

    for (const auto& folder : { hostStates, presets, roundTrips, layouts })
        if (! folder.createDirectory())
            return 1;

    bool ok = true;
    {
        VexmoreAudioProcessor fresh;
        ok = ok && writeHostState (fresh, hostStates.getChildFile ("fresh.state"));
        ok = ok && writePreset (fresh, false, presets.getChildFile ("fresh.xml"));
        ok = ok && writePreset (fresh, false, roundTrips.getChildFile ("fresh.xml"));
    }
    {
        VexmoreAudioProcessor example;
        vxmfuzz::buildExampleDocument (example);
        ok = ok && writeHostState (example, hostStates.getChildFile ("example.state"));
        ok = ok && writePreset (example, false, presets.getChildFile ("example.xml"));
        ok = ok && writePreset (example, true, presets.getChildFile ("example-bundle.xml"));
        ok = ok && writePreset (example, false, roundTrips.getChildFile ("example.xml"));
        ok = ok && writeNotUtf8Documents (example, hostStates, presets);
    }

    ok = ok && writeRoundTripDocuments (roundTrips);
    ok = ok && writeNearLimitDocuments (roundTrips);

    ok = ok && layouts.getChildFile ("default.data").replaceWithData (BinaryData::layout_data, (size_t) BinaryData::layout_dataSize);
    ok = ok && writeContentPacks (corpus.getChildFile ("content_pack"));
    ok = ok && writeSampleFiles (corpus.getChildFile ("sample_file"));
    ok = ok && writeSkinPictures (corpus.getChildFile ("skin_picture"));

    if (! ok)
        std::cerr << "could not write the corpus below " << corpus.getFullPathName() << "\n";

    return ok ? 0 : 1;
}
