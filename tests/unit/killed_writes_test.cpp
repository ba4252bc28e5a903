// Files that must survive the host being killed at any moment: a saved
// preset, an exported bundle (over an earlier export and a first one), a
// defaults file, and an installed content pack with its recovery. Each path
// runs once in a forked child to count its steps (every chunk written, every
// rename, every removal), then once more per step, the child dying by
// SIGKILL right there; the invariant is checked after every death, and so is
// what the next write into the same folder, or the next start, leaves behind.

#include "plugin/PluginProcessor.h"
#include "plugin/StartupRecovery.h"
#include "qlw/utility/AtomicFile.h"
#include "tests/common/KilledChild.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ZipArchives.h"
#include "ui/content/ContentUnpacker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using Contents = std::map<juce::String, juce::MemoryBlock>;

constexpr int randomKills = 10;

using vxmtest::runInChild;

/** Runs `work` to the end once, then kills it at each of its steps in turn,
    and then at random moments of its run, which also find writes that pass no
    step; `reset` comes before every run and `check` after it (told the step,
    or -1 for a random moment). The number of kill points. */
int killAtEveryStep (const std::function<void()>& reset, const std::function<bool()>& work,
                     const std::function<void (int killedAt)>& check)
{
    const auto started = juce::Time::getHighResolutionTicks();
    const auto full = runInChild (work, 0, reset);
    const auto runTime = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started);
    EXPECT_TRUE (full.succeeded);
    EXPECT_GT (full.steps, 0);
    check (0);

    // The invariant holds whenever the kill lands, so a slow machine only moves the points.
    juce::Random random (0x6b696c6c);

    for (int r = 0; r < randomKills && ! ::testing::Test::HasFailure(); ++r)
    {
        runInChild (work, 0, reset, juce::RelativeTime (juce::jmax (1.0e-4, runTime * random.nextDouble())));
        SCOPED_TRACE ("killed at a random moment");
        check (-1);
    }

    for (int k = 1; k <= full.steps && ! ::testing::Test::HasFailure(); ++k)
    {
        EXPECT_TRUE (runInChild (work, k, reset).killed) << "step " << k;
        SCOPED_TRACE ("killed at step " + std::to_string (k) + " of " + std::to_string (full.steps));
        check (k);
    }

    return full.steps;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// What a reader sees: the folder's contents less the hidden temporaries of
// writes that died, each of which must be named as one.
Contents visibleContents (const juce::File& folder)
{
    Contents visible;

    for (auto& [path, bytes] : vxmtest::folderContents (folder))
    {
        if (qlw::AtomicFile::isTemporaryName (juce::File (folder.getChildFile (path)).getFileName()))
            continue;

        EXPECT_FALSE (juce::File (path).getFileName().startsWithChar ('.')) << path;
        visible[path] = std::move (bytes);
    }

    return visible;
}

// Every temporary of ours, and every working folder of an install, left
// anywhere in or below the folder, as one line.
juce::String leftBehind (const juce::File& folder)
{
    juce::StringArray found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (qlw::AtomicFile::isTemporaryName (name) || name.startsWith (".vexmore-unpacking-"))
            found.add (entry.getFile().getRelativePathFrom (folder));
    }

    return found.joinIntoString (" ");
}

void reportKillPoints (const char* path, int points)
{
    std::cout << "[ kill points ] " << path << ": every one of " << points << " steps, and " << randomKills
              << " random moments" << std::endl;
}

class KilledWrites : public ::testing::Test
{
protected:
    KilledWrites() { root.createDirectory(); }
    ~KilledWrites() override { root.deleteRecursively(); }

    /** Sample rows the processor has loaded, so an export carries them. */
    void addSamples (const juce::Array<juce::File>& files)
    {
        processor.getController().getSampleListState().addFiles (files);
        processor.getController().requestSamples (processor.getController().getSampleListState().getState());
        juce::SharedResourcePointer<vxm::SampleCache> cache;
        EXPECT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));
        vxmtest::runPendingMessages();
    }

    /** A kick and a snare of noise, this many milliseconds long, loaded. */
    juce::Array<juce::File> addKickAndSnare (int kickMilliseconds, int snareMilliseconds)
    {
        const auto sources = root.getChildFile ("sources");
        const juce::Array<juce::File> samples { sources.getChildFile ("kick.wav"), sources.getChildFile ("snare.wav") };
        writeNoise (samples[0], kickMilliseconds, 1);
        writeNoise (samples[1], snareMilliseconds, 2);
        addSamples (samples);
        return samples;
    }

    // Stereo noise. The length is no matter to the kill points (a sample of
    // seconds is still copied in one chunk); each run of every writer copies
    // it, and the checks read it back.
    static void writeNoise (const juce::File& file, int milliseconds, juce::uint32 seed)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16,
                                               vxmtest::makeNoise (2, 44100 * milliseconds / 1000, seed), 44100.0));
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("killed");
    VexmoreAudioProcessor processor;
};

//==============================================================================
TEST_F (KilledWrites, ASavedPresetIsTheOldOrTheNewOneAndNoHalfIsListed)
{
    const auto presets = processor.getUserPresetsFolder();
    const auto file = presets.getChildFile ("Beat.xml");

    processor.setMacroName (0, "Old");
    auto saved = file;
    ASSERT_TRUE (processor.savePreset (saved, false));
    const auto before = vxmtest::folderContents (presets);
    const auto oldBytes = bytesOf (file);

    processor.setMacroName (0, "New");
    auto probe = root.getChildFile ("Probe.xml");
    ASSERT_TRUE (processor.savePreset (probe, false));
    const auto newBytes = bytesOf (probe);
    ASSERT_NE (oldBytes, newBytes);

    const auto points = killAtEveryStep ([&] { vxmtest::restoreFolder (presets, before); },
                                         [&] { auto f = file; return processor.savePreset (f, false); },
                                         [&] (int killedAt)
    {
        const auto now = bytesOf (file);
        EXPECT_TRUE (now == oldBytes || now == newBytes);
        if (killedAt == 0)
            EXPECT_EQ (now, newBytes);

        EXPECT_EQ (visibleContents (presets).size(), 1u);
        processor.refreshUserPresets();
        ASSERT_EQ (processor.getNumUserPresets(), 1);
        EXPECT_EQ (processor.getUserPresetName (0), "Beat");
    });

    reportKillPoints ("preset save", points);
}

TEST_F (KilledWrites, AnExportedBundleAlwaysHoldsEverySampleItsDocumentNamesWhole)
{
    const auto samples = addKickAndSnare (500, 300);

    const auto chosen = root.getChildFile ("out/Kit.xml");
    const auto bundle = root.getChildFile ("out/Kit.vxmpreset");
    chosen.getParentDirectory().createDirectory();
    auto saved = chosen;
    ASSERT_TRUE (processor.savePreset (saved, true));
    const auto earlier = vxmtest::folderContents (bundle);

    // The same names with other sounds: the next export replaces each sample.
    writeNoise (samples[0], 300, 3);
    writeNoise (samples[1], 500, 4);
    processor.setMacroName (0, "New");
    auto probe = root.getChildFile ("probe/Kit.xml");
    probe.getParentDirectory().createDirectory();
    ASSERT_TRUE (processor.savePreset (probe, true));
    const auto later = vxmtest::folderContents (root.getChildFile ("probe/Kit.vxmpreset"));
    ASSERT_EQ (later.size(), earlier.size());

    const struct
    {
        const char* what;
        bool overEarlier;
    } cases[] { { "over an earlier export", true }, { "a first export", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const auto points = killAtEveryStep ([&]
        {
            bundle.deleteRecursively();
            if (c.overEarlier)
                vxmtest::restoreFolder (bundle, earlier);
        },
        [&] { auto f = chosen; return processor.savePreset (f, true); },
        [&] (int killedAt)
        {
            const auto now = visibleContents (bundle);

            if (killedAt == 0)
                EXPECT_EQ (now, later);

            const auto document = now.find ("Kit.xml");
            const auto isLater = document != now.end() && document->second == later.at ("Kit.xml");

            if (document == now.end())
                EXPECT_FALSE (c.overEarlier) << "an earlier bundle lost its document";
            else
                EXPECT_TRUE (isLater || document->second == earlier.at ("Kit.xml"));

            // Every sample is whole: the earlier one or the later one, and
            // the later document comes only with the later samples.
            for (const auto& [path, bytes] : now)
            {
                if (path == "Kit.xml" || bytes == juce::MemoryBlock ("<folder>", 8))
                    continue;

                ASSERT_EQ (later.count (path), 1u) << path;
                EXPECT_TRUE (bytes == later.at (path) || (earlier.count (path) == 1 && bytes == earlier.at (path))) << path;
                if (isLater)
                    EXPECT_EQ (bytes, later.at (path)) << path;
            }

            if (document != now.end())
                for (const auto& [path, bytes] : (isLater ? later : earlier))
                    EXPECT_EQ (now.count (path), 1u) << path << " is named but missing";
        });

        reportKillPoints (c.overEarlier ? "export over an earlier bundle" : "first export", points);
    }
}

TEST_F (KilledWrites, ADefaultsFileIsTheOldOrTheNewOne)
{
    const auto file = processor.getDefaultSkinFile();
    processor.saveDefaultSkin();
    const auto oldBytes = bytesOf (file);
    processor.loadSkin ("Night");
    const auto folder = file.getParentDirectory();
    const auto before = vxmtest::folderContents (folder);

    const auto points = killAtEveryStep ([&] { vxmtest::restoreFolder (folder, before); },
                                         [&] { processor.saveDefaultSkin(); return true; },
                                         [&] (int killedAt)
    {
        const auto now = bytesOf (file);
        EXPECT_TRUE (now == oldBytes || now.toString() == "Night") << now.toString();
        if (killedAt == 0)
            EXPECT_EQ (now.toString(), "Night");
    });

    reportKillPoints ("defaults file", points);
}

TEST_F (KilledWrites, TheNextWriteIntoTheFolderLeavesNoPartOfAKilledOne)
{
    addKickAndSnare (300, 200);

    const auto presets = processor.getUserPresetsFolder();
    const auto chosen = root.getChildFile ("out/Kit.xml");
    chosen.getParentDirectory().createDirectory();

    // Each writer, and the next write into the folder the killed one wrote in:
    // another preset beside it, the bundle exported again, the defaults again.
    const struct
    {
        const char* what;
        juce::File folder;
        std::function<bool()> write, nextWrite;
    } writers[] {
        { "preset save", presets,
          [&] { auto f = presets.getChildFile ("Mine.xml"); return processor.savePreset (f, false); },
          [&] { auto f = presets.getChildFile ("Other.xml"); return processor.savePreset (f, false); } },
        { "bundle export", chosen.getParentDirectory(),
          [&] { auto f = chosen; return processor.savePreset (f, true); },
          [&] { auto f = chosen; return processor.savePreset (f, true); } },
        { "defaults write", processor.getDefaultSkinFile().getParentDirectory(),
          [&] { processor.saveDefaultSkin(); return true; },
          [&] { processor.saveDefaultSkin(); return true; } },
    };

    for (const auto& w : writers)
    {
        SCOPED_TRACE (w.what);
        ASSERT_TRUE (w.write());
        const auto before = vxmtest::folderContents (w.folder);

        const auto points = killAtEveryStep ([&] { vxmtest::restoreFolder (w.folder, before); }, w.write, [&] (int)
        {
            ASSERT_TRUE (w.nextWrite());
            EXPECT_EQ (leftBehind (w.folder), "");
        });

        reportKillPoints (w.what, points);
    }
}

//==============================================================================
// A content folder with version 7 and a sample of the user's own; the new
// pack replaces files, adds others in new folders, and carries one entry
// large enough to be staged in several chunks.
class KilledInstall : public ::testing::Test
{
protected:
    KilledInstall()
    {
        vxmtest::restoreFolder (content, { { ".contentVersion", juce::MemoryBlock ("7\n", 2) },
                            { "Samples/Silence.wav", juce::MemoryBlock ("old silence", 11) },
                            { "Samples/Old only.wav", juce::MemoryBlock ("an old sample", 13) },
                            { "Samples/My own.wav", juce::MemoryBlock ("the user's sample", 17) },
                            { "Presets/Drums/Kit.xml", juce::MemoryBlock ("<old/>", 6) } });
        old = vxmtest::folderContents (content);

        const std::vector<vxmtest::ZipItem> pack {
            { ".contentVersion", "8\n" },
            { "Samples/Silence.wav", "new silence" },
            { "Samples/Kick.wav", std::string (200000, 'k') },
            { "Samples/Deep/Sub.wav", "a sub" },
            { "Presets/Drums/Kit.xml", "<vexmore/>" },
            { "Presets/Keys/", "" },
            { "Presets/Keys/Organ.xml", "<vexmore/>" } };
        const auto zip = vxmtest::makeZip (pack);
        archive.replaceWithData (zip.data(), zip.size());

        EXPECT_TRUE (vxm::ContentUnpacker::unpack (archive, content, {}).wasOk());
        installed = vxmtest::folderContents (content);
        EXPECT_NE (installed, old);
    }

    ~KilledInstall() override { root.deleteRecursively(); }

    void resetToOld() { vxmtest::restoreFolder (content, old); }

    bool install() const { return vxm::ContentUnpacker::unpack (archive, content, {}).wasOk(); }

    bool recover() const
    {
        vxm::ContentUnpacker::recover (content);
        return true;
    }

    // The content folder is exactly one pack, and nothing is left beside it.
    void expectOneWholePack()
    {
        const auto now = vxmtest::folderContents (content);
        EXPECT_TRUE (now == old || now == installed);

        juce::StringArray beside;
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
            beside.add (entry.getFile().getFileName());
        beside.sort (false);
        EXPECT_EQ (beside, juce::StringArray (juce::String ("pack.zip"), content.getFileName()));
    }

    // The content folder an instance's start looks at.
    juce::File content = vxm::getContentFolder();
    juce::File root = content.getParentDirectory();
    juce::File archive = root.getChildFile ("pack.zip");
    Contents old, installed;
};

TEST_F (KilledInstall, AfterRecoveryTheFolderIsExactlyTheOldPackOrTheNewOne)
{
    std::vector<int> leftMixed;

    const auto points = killAtEveryStep ([this] { resetToOld(); }, [this] { return install(); }, [&] (int killedAt)
    {
        if (const auto now = vxmtest::folderContents (content); killedAt > 0 && now != old && now != installed)
            leftMixed.push_back (killedAt);

        recover();
        expectOneWholePack();
        if (killedAt == 0)
            EXPECT_EQ (vxmtest::folderContents (content), installed);
    });

    reportKillPoints ("pack install", points);
    EXPECT_FALSE (leftMixed.empty()) << "no kill fell inside the commit";

    // A recovery killed in turn, at each of its own steps, from the middle of a
    // commit: the next one still ends with one whole pack.
    ASSERT_FALSE (leftMixed.empty());
    const auto midCommit = leftMixed[leftMixed.size() / 2];

    const auto recoveryPoints = killAtEveryStep ([&]
    {
        ASSERT_TRUE (runInChild ([this] { return install(); }, midCommit, [this] { resetToOld(); }).killed);
    },
    [this] { return recover(); },
    [this] (int)
    {
        recover();
        expectOneWholePack();
    });

    reportKillPoints ("recovery from the middle of a commit", recoveryPoints);
}

TEST_F (KilledInstall, ANewInstallFirstRecoversTheOneThatDied)
{
    // Killed in the middle of its commit, then installed again without a
    // recovery in between: the kept originals must not come back later.
    int steps = runInChild ([this] { return install(); }, 0).steps;
    ASSERT_GT (steps, 0);

    for (const auto killAt : { steps / 2, steps - 3 })
    {
        SCOPED_TRACE (killAt);
        ASSERT_TRUE (runInChild ([this] { return install(); }, killAt, [this] { resetToOld(); }).killed);

        EXPECT_TRUE (install());
        EXPECT_EQ (vxmtest::folderContents (content), installed);
        recover();
        EXPECT_EQ (vxmtest::folderContents (content), installed);
        expectOneWholePack();
    }
}

TEST_F (KilledInstall, AnInstanceStartPutsRightWhatAKilledWriterLeftBesideTheContent)
{
    // Both write beside the content folder: the install its working folder,
    // the download its archive (made as the download makes it).
    const struct
    {
        const char* what;
        std::function<bool()> write;
    } writers[] {
        { "pack install", [this] { return install(); } },
        { "download", [this]
          {
              const auto archiveBeside = qlw::AtomicFile::createTemporary (root.getChildFile ("vexmore_Factory_Content.zip"));
              for (int chunk = 0; chunk < 4; ++chunk)
              {
                  qlw::AtomicFile::step();
                  archiveBeside.appendData (std::string (100000, 'z').data(), 100000);
              }
              archiveBeside.deleteFile();
              return true;
          } },
    };

    for (const auto& w : writers)
    {
        SCOPED_TRACE (w.what);

        const auto points = killAtEveryStep ([this] { resetToOld(); }, w.write, [this] (int)
        {
            {
                // The first instance in the process starts the recovery; the
                // test waits for it as the last instance to go would.
                VexmoreAudioProcessor instance;
                juce::SharedResourcePointer<vxm::StartupRecovery> recovery;
                recovery->waitUntilDone();
            }

            expectOneWholePack();
            EXPECT_EQ (leftBehind (root), "");
        });

        reportKillPoints (w.what, points);
    }
}
//==============================================================================
// The harness itself: a child forked while another thread held a lock that the
// child's work takes waits on it forever. It must be made again, not fail the
// test after minutes.
TEST (KilledChild, AChildForkedWhileAnotherThreadHeldALockItNeedsIsMadeAgain)
{
    std::mutex needed, signal;
    std::condition_variable released;
    std::atomic<bool> taken { false };
    bool release = false;

    std::thread holder ([&]
    {
        const std::lock_guard held (needed);
        taken = true;
        std::unique_lock waiting (signal);
        released.wait (waiting, [&] { return release; }); // asleep, as an idle thread is
    });

    while (! taken)
        std::this_thread::yield();

    int runs = 0;
    const auto run = runInChild ([&]
    {
        const std::lock_guard inChild (needed);
        return true;
    },
    0, [&]
    {
        if (++runs != 2)
            return;

        {
            const std::lock_guard s (signal);
            release = true;
        }
        released.notify_one();
        holder.join();
    });

    if (holder.joinable())
    {
        {
            const std::lock_guard s (signal);
            release = true;
        }
        released.notify_one();
        holder.join();
    }

    EXPECT_TRUE (run.succeeded);
    EXPECT_EQ (runs, 2);
}
} // namespace
