/*
 * Runs the version check and the pack download against a local HTTP server that can cut, hold or
 * redirect its replies, and checks both what is reported and what is on disk. The work happens on
 * a thread of its own and its results come back as messages, so a test sets a reply, starts the
 * object and then waits on the message loop. Download statuses collect in one vector, whose last
 * element tells whether the run has ended. After a failure the content folder is compared with a
 * snapshot taken during set-up, and the places where an archive could remain are searched.
 */
#include "ui/content/ContentDownload.h"
#include "ui/content/ContentServer.h"
#include "ui/content/ContentVersionCheck.h"

#include "qlw/utility/AtomicFile.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/ZipArchives.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Called for its effect while the globals are initialised, before the tests run; the variable
// exists just to make that call possible, hence the attribute against an unused warning.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxm::ContentDownload;
using Phase = ContentDownload::Phase;

// The server's replies and request counts are keyed by these paths, so they must equal the ones
// ContentServer appends to its base address.
const std::string versionPath = "/key/vxmFactoryVersion";
const std::string archivePath = "/public/vexmore_Factory_Content.zip";

// The loopback server, an installed pack of version 7 and a temporary folder
// of the test's own, so a left-over archive would show.
struct ContentServerFixture : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure during set-up makes googletest skip the test body, so no test waits on a
        // server that never started.
        ASSERT_TRUE (server.isRunning());
        // Clears what an interrupted earlier run may have left, since TearDown would not have run
        // then.
        root.deleteRecursively();
        temporary.createDirectory();
        ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

        content.getChildFile ("Samples").createDirectory();
        content.getChildFile (".contentVersion").replaceWithText ("7\n");
        content.getChildFile ("Samples/Silence.wav").replaceWithText ("old silence");
        // Taken last, once the installed pack is complete; anything written to the content folder
        // after this counts as a change.
        before = vxmtest::folderContents (content);
    }

    void TearDown() override
    {
        ::unsetenv ("TMPDIR");
        // Objects local to a test body are gone by now, so no download is still writing below root
        // when it is deleted.
        root.deleteRecursively();
    }

    // Built straight from the address, which works with plain http although isSecureAddress
    // refuses it.
    vxm::ContentServer loopback() const { return vxm::ContentServer (server.getBaseAddress()); }

    // Neither in the system's temporary folder nor beside the content folder,
    // where the archive is written.
    bool noArchiveLeft() const
    {
        // The search does not descend: root itself holds the content folder, and a temporary
        // beside that folder is a direct child of root.
        for (const auto& entry : juce::RangedDirectoryIterator (content.getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
            if (qlw::AtomicFile::isTemporaryName (entry.getFile().getFileName()))
                return false;

        return temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
    }

    std::unique_ptr<ContentDownload> makeDownload (juce::int64 sizeCap = vxm::ContentUnpacker::defaultSizeCap,
                                                   vxm::ContentRequest::Timeouts timeouts = {})
    {
        // The callback writes into this fixture, so the download must be destroyed before the
        // fixture is. The tests keep it in a local variable for that.
        return std::make_unique<ContentDownload> (loopback().getArchive(), content,
                                                  [this] (const ContentDownload::Status& s) { statuses.push_back (s); },
                                                  sizeCap, timeouts);
    }

    // Runs a download to its end and returns its last status.
    ContentDownload::Status downloadToTheEnd (vxm::ContentRequest::Timeouts timeouts = {})
    {
        // Without this, the end of an earlier run would still be the last status and ended() would
        // be true at once.
        statuses.clear();
        auto download = makeDownload (vxm::ContentUnpacker::defaultSizeCap, timeouts);
        download->start();
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns one. After a timeout the code goes on, which is why an empty list is handled
        // below.
        EXPECT_TRUE (vxmtest::waitFor ([&] { return ended(); }));
        return statuses.empty() ? ContentDownload::Status() : statuses.back();
    }

    bool ended() const
    {
        return ! statuses.empty() && (statuses.back().phase == Phase::done || statuses.back().phase == Phase::failed);
    }

    vxmtest::LoopbackHttpServer server;
    // Members are initialised in the order of declaration, and content and temporary are derived
    // from root, so root has to stay above them.
    juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("download");
    juce::File content = root.getChildFile ("content");
    juce::File temporary = root.getChildFile ("tmp");
    std::map<juce::String, juce::MemoryBlock> before;
    std::vector<ContentDownload::Status> statuses;
};

//==============================================================================
TEST (ContentServerAddress, OnlyHttpsAddressesAreConfigurableAndEndpointsHangBelowTheBase)
{
    EXPECT_TRUE (vxm::ContentServer::isSecureAddress ("https://content.example.org"));
    EXPECT_FALSE (vxm::ContentServer::isSecureAddress ("http://content.example.org"));
    EXPECT_FALSE (vxm::ContentServer::isSecureAddress ("ftp://content.example.org"));
    EXPECT_FALSE (vxm::ContentServer::isSecureAddress ("https://"));
    EXPECT_FALSE (vxm::ContentServer::isSecureAddress ("https://a.org/\"; rm -rf ~"));

    // The trailing slash must not show up twice in the endpoints, as in org//key.
    const vxm::ContentServer server ("https://content.example.org/");
    EXPECT_EQ (server.getVersionQuery().toString (true), "https://content.example.org/key/vxmFactoryVersion");
    EXPECT_EQ (server.getArchive().toString (true), "https://content.example.org/public/vexmore_Factory_Content.zip");

    EXPECT_FALSE (vxm::ContentServer().isAvailable());
    EXPECT_TRUE (vxm::ContentServer().getArchive().isEmpty());

    // This build is configured without a server unless VEXMORE_CONTENT_SERVER was given.
    const auto configured = vxm::ContentServer::configured();
    // Holds for either build: with no server the first half is true, with one the archive address
    // has to be https.
    EXPECT_TRUE (! configured.isAvailable() || configured.getArchive().toString (false).startsWith ("https://"));
}

TEST (ContentVersionReply, OnlyAWholeDecimalNumberIsAVersion)
{
    // Surrounding white space is dropped, but digits at the start of a longer text do not count.
    // Reading just the leading digits would turn "404 page not found" into version 404, newer than
    // any real pack. The fourteen-digit number does not fit an int and gives no version instead of
    // a wrapped one.
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "8", 8 },
        { " 8\r\n", 8 },
        { "007", 7 },
        { "12345", 12345 },
        { "404 page not found", std::nullopt },
        { "502 Bad Gateway", std::nullopt },
        { "8abc", std::nullopt },
        { "-1", std::nullopt },
        { "+8", std::nullopt },
        { "8.5", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "99999999999999", std::nullopt },
        { "<html>8</html>", std::nullopt },
    };

    for (const auto& [reply, expected] : cases)
        EXPECT_EQ (vxm::ContentVersionCheck::parseVersion (reply), expected) << "reply '" << reply << "'";
}

TEST_F (ContentServerFixture, TheInstalledVersionIsTheLeadingNumberOfTheVersionFile)
{
    EXPECT_EQ (vxm::ContentVersionCheck::readInstalledVersion (content), 7);

    content.getChildFile (".contentVersion").replaceWithText ("not a number");
    // An unreadable or absent version file counts as version 0, so a server that has version 1
    // already offers something newer.
    EXPECT_EQ (vxm::ContentVersionCheck::readInstalledVersion (content), 0);

    content.getChildFile (".contentVersion").deleteFile();
    EXPECT_EQ (vxm::ContentVersionCheck::readInstalledVersion (content), 0);
}

//==============================================================================
struct VersionCase
{
    int status;
    std::string body;
    int installed;
    // Empty means the callback must not be called at all.
    std::optional<int> offered;
};

TEST_F (ContentServerFixture, OnlyANewerVersionFromAGoodReplyIsOffered)
{
    // The 503 row carries a 9, which would be newer than 7, so the status alone must decide. The
    // rows with a NUL give the length explicitly; a plain literal would end at the NUL and leave a
    // valid "8" or "9".
    const VersionCase cases[] = {
        { 200, "8", 7, 8 },
        { 200, "8\n", 7, 8 },
        { 200, "7", 7, std::nullopt },
        { 200, "6", 7, std::nullopt },
        { 200, "1", 0, 1 },
        { 404, "404 page not found", 0, std::nullopt },
        { 500, "500 internal error", 0, std::nullopt },
        { 503, "9", 7, std::nullopt },
        { 200, "502 Bad Gateway", 0, std::nullopt },
        { 200, "", 0, std::nullopt },
        { 200, std::string ("8\0 9", 4), 7, std::nullopt },
        { 200, std::string ("9\0", 2), 7, std::nullopt },
        { 200, "9\xff", 7, std::nullopt },
    };

    for (const auto& c : cases)
    {
        // c_str() stops at a NUL, so the body of the "8, NUL, space, 9" row prints as '8'. The
        // byte count of 4 tells it from a real "8".
        SCOPED_TRACE (juce::String (c.status) + " '" + juce::String (c.body.c_str()) + "' of " + juce::String ((int) c.body.size())
                      + " bytes over " + juce::String (c.installed));
        server.setReply (versionPath, { c.status, c.body });

        std::optional<int> offered;
        vxm::ContentVersionCheck check (loopback().getVersionQuery(), c.installed, [&] (int v) { offered = v; });
        check.start();

        ASSERT_TRUE (vxmtest::waitFor ([&] { return check.hasEnded(); }));
        // The check may have ended with its offer still in the message queue. Without this step an
        // offer would be missed, and the rows that expect none would pass for the wrong reason.
        vxmtest::runPendingMessages();
        EXPECT_EQ (offered, c.offered);
    }
}

TEST_F (ContentServerFixture, AVersionCheckDestroyedWhileWaitingReturnsAtOnceAndCallsNothing)
{
    // The reply is held before its first body byte. Its 9 would be an offer over the installed 0,
    // so a callback that is called by mistake would show.
    server.setReply (versionPath, { 200, "9", true, 0, true });

    bool called = false;
    auto check = std::make_unique<vxm::ContentVersionCheck> (loopback().getVersionQuery(), 0, [&] (int) { called = true; });
    check->start();
    // Makes sure the request has reached the server and the check is really waiting when it is
    // destroyed.
    ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding(); }));

    const auto started = juce::Time::getMillisecondCounter();
    check.reset();
    // The server does not let go of the reply until releaseHeld() below, so a destructor that
    // waited for the reply could not return. The unsigned difference stays right when the counter
    // wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);

    server.releaseHeld();
    vxmtest::runPendingMessages(); // the check's thread has ended: whatever it posted is queued
    EXPECT_FALSE (called);
}

//==============================================================================
TEST_F (ContentServerFixture, APackIsDownloadedUnpackedWithProgressAndItsArchiveRemoved)
{
    server.setReply (archivePath, { 200, vxmtest::makeZip (vxmtest::packOfVersion (8)) });

    auto download = makeDownload();
    download->start();
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ended(); }));

    ASSERT_EQ (statuses.back().phase, Phase::done) << statuses.back().failure;
    EXPECT_EQ (statuses.front().phase, Phase::downloading);
    EXPECT_EQ (statuses.front().fraction, 0.0f);

    std::vector<float> unpacking;
    for (const auto& s : statuses)
        if (s.phase == Phase::unpacking)
            unpacking.push_back (s.fraction);

    // The pack has four entries and each is reported as index / 4, so the last one gives 3 / 4 and
    // never 1. Quarters are exact in binary, which allows the plain comparison.
    EXPECT_EQ (unpacking, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f }));
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "8\n");
    EXPECT_EQ (content.getChildFile ("Samples/Kick.wav").loadFileAsString(), "RIFF-kick");
    // The download object still exists here, so the archive was removed by the end of the work and
    // not by the destructor.
    EXPECT_TRUE (noArchiveLeft());
    EXPECT_EQ (server.getRequestCount (archivePath), 1);
}

struct FailureCase
{
    const char* what;
    vxmtest::HttpReply reply;
    Phase failedPhase;
    // A part of the failure text, matched with contains(), or the whole sentence where the wording
    // is fixed.
    const char* message;
};

TEST_F (ContentServerFixture, EveryFailedTransferOrRefusedPackIsReportedAndChangesNothing)
{
    const auto pack = vxmtest::makeZip (vxmtest::packOfVersion (8));
    auto noVersion = vxmtest::packOfVersion (8);
    // The version file is the first item of the pack.
    noVersion.erase (noVersion.begin());
    auto climbing = vxmtest::packOfVersion (8);
    climbing.push_back ({ "../../escaped.wav", "x" });
    auto absolute = vxmtest::packOfVersion (8);
    absolute.push_back ({ "/tmp/escaped.wav", "x" });
    auto link = vxmtest::packOfVersion (8);
    // Mode 0120777 marks a symbolic link in Unix terms, and the entry's data is then the path it
    // points to.
    link.push_back ({ "Samples/link.wav", "/etc/passwd", 0120777 });
    auto badChecksum = vxmtest::packOfVersion (8);
    badChecksum[1].wrongCrc = true;
    auto huge = vxmtest::packOfVersion (8);
    // Four bytes that claim to be 3 GiB (3,221,225,472 bytes), so the size limit is put to the
    // test without a large archive.
    huge.push_back ({ "Samples/Huge.wav", "tiny", 0100644, 3LL << 30, false, 0, 8 });

    // The phase tells where the fault was noticed. The transfer cut short announces the full
    // length and sends half, so the download itself fails. The truncated archive announces just
    // the half it sends, arrives complete, and fails when it is unpacked.
    const FailureCase cases[] = {
        { "404 with a digit-leading body", { 404, "404 page not found" }, Phase::downloading, "status 404" },
        { "500 with a digit-leading body", { 500, "500 internal error" }, Phase::downloading, "status 500" },
        { "a transfer cut short", { 200, pack, true, pack.size() / 2 }, Phase::downloading, "broke off" },
        { "a status of four digits", { 2000, pack }, Phase::downloading, "The server's reply is not valid HTTP." },
        { "a redirect without an address", { 302, "" }, Phase::downloading, "status 302" },
        { "a truncated archive", { 200, pack.substr (0, pack.size() / 2) }, Phase::unpacking, "The archive is damaged." },
        { "an entry whose checksum is wrong", { 200, vxmtest::makeZip (badChecksum) }, Phase::unpacking, "The archive is damaged." },
        { "an entry count that does not match", { 200, vxmtest::makeZip (vxmtest::packOfVersion (8), { 3 }) }, Phase::unpacking, "entry count" },
        { "a body that is no zip", { 200, "<html>Bad Gateway</html>" }, Phase::unpacking, "no factory content" },
        { "an empty archive", { 200, vxmtest::makeZip ({}) }, Phase::unpacking, "no factory content" },
        { "a climbing entry", { 200, vxmtest::makeZip (climbing) }, Phase::unpacking, "outside" },
        { "an absolute entry", { 200, vxmtest::makeZip (absolute) }, Phase::unpacking, "outside" },
        { "a symbolic link", { 200, vxmtest::makeZip (link) }, Phase::unpacking, "symbolic link" },
        { "an archive over the cap", { 200, vxmtest::makeZip (huge) }, Phase::unpacking, "size limit" },
        { "no version file", { 200, vxmtest::makeZip (noVersion) }, Phase::unpacking, ".contentVersion" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.setReply (archivePath, c.reply);
        statuses.clear();

        auto download = makeDownload();
        download->start();
        ASSERT_TRUE (vxmtest::waitFor ([&] { return ended(); }));

        EXPECT_EQ (statuses.back().phase, Phase::failed);
        EXPECT_EQ (statuses.back().failedPhase, c.failedPhase);
        EXPECT_TRUE (statuses.back().failure.contains (c.message)) << statuses.back().failure;
        // The cases share one folder, so this also ensures that the next case starts from the
        // installed pack.
        EXPECT_EQ (vxmtest::folderContents (content), before);
        EXPECT_TRUE (noArchiveLeft());
        EXPECT_FALSE (juce::File ("/tmp/escaped.wav").exists());
    }
}

TEST_F (ContentServerFixture, ARedirectIsFollowedOnlyToHttps)
{
    // The loopback server speaks plain http, so every redirect here leaves https.
    const auto elsewhere = server.getBaseAddress() + "/elsewhere";
    // Both targets hold a good answer with version 9, so following a redirect would succeed and be
    // noticed.
    server.setReply ("/elsewhere", { 200, vxmtest::makeZip (vxmtest::packOfVersion (9)) });
    server.setReply ("/elsewhere-version", { 200, "9" });

    // One full address and one bare path, which resolves against the plain http base and so is
    // refused too.
    for (const auto& location : { elsewhere.toStdString(), std::string ("/elsewhere") })
    {
        SCOPED_TRACE (location);
        server.setReply (archivePath, { 302, "", true, std::string::npos, false, "Location: " + location + "\r\n" });

        const auto last = downloadToTheEnd();

        EXPECT_EQ (last.phase, Phase::failed);
        EXPECT_EQ (last.failure, "The server redirected the request to an address that is not https.");
        EXPECT_EQ (vxmtest::folderContents (content), before);
        EXPECT_TRUE (noArchiveLeft());
    }

    server.setReply (versionPath, { 301, "", true, std::string::npos, false, "Location: " + elsewhere.toStdString() + "-version\r\n" });
    std::optional<int> offered;
    vxm::ContentVersionCheck check (loopback().getVersionQuery(), 7, [&] (int v) { offered = v; });
    check.start();
    ASSERT_TRUE (vxmtest::waitFor ([&] { return check.hasEnded(); }));
    vxmtest::runPendingMessages();
    EXPECT_EQ (offered, std::nullopt);

    // The target was not even asked: refusing after fetching it would leave a count of 1.
    EXPECT_EQ (server.getRequestCount ("/elsewhere"), 0);
    EXPECT_EQ (server.getRequestCount ("/elsewhere-version"), 0);
}

TEST_F (ContentServerFixture, BytesAreShownAsTheyArriveNotInFullBuffers)
{
    auto items = vxmtest::packOfVersion (8);
    items.push_back ({ "Samples/Noise.wav", std::string (100000, 'n') });
    const auto pack = vxmtest::makeZip (items);
    // Sends 1,000 bytes of a pack of over 100,000 and then holds. A reader that waited for a
    // larger buffer to fill would report nothing yet.
    server.setReply (archivePath, { 200, pack, true, 1000, true });

    auto download = makeDownload();
    download->start();

    const auto showsTheFirstBytes = [&]
    {
        return ! statuses.empty() && statuses.back().bytesReceived == 1000;
    };

    ASSERT_TRUE (vxmtest::waitFor (showsTheFirstBytes));
    EXPECT_EQ (statuses.back().phase, Phase::downloading);
    // The announced length is the divisor: for a pack of 101,000 bytes this would be about 0.0099.
    EXPECT_FLOAT_EQ (statuses.back().fraction, 1000.0f / (float) pack.size());

    // The bytes can arrive before the server starts to hold the rest: a release
    // before then would be missed, and the reply held until the idle time.
    ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding(); }));
    server.releaseHeld(); // the held reply then ends, short of its length
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ended(); }));
    EXPECT_EQ (statuses.back().failure, "The transfer broke off before the end.");
}

TEST_F (ContentServerFixture, AServerThatStopsSendingIsGivenUpAfterTheIdleTime)
{
    const auto pack = vxmtest::makeZip (vxmtest::packOfVersion (8));

    // Once with no body byte at all, and once stalled halfway through the body.
    for (const auto cut : { (size_t) 0, pack.size() / 2 })
    {
        SCOPED_TRACE (cut);
        server.setReply (archivePath, { 200, pack, true, cut, true });

        const auto started = juce::Time::getMillisecondCounter();
        // The second value is the idle time of 1,000 ms, which the failure text gives as 1 second.
        // Ending within 5,000 ms shows that the 15,000 ms limit was not what ended it.
        const auto last = downloadToTheEnd ({ 15000, 1000 });

        EXPECT_EQ (last.phase, Phase::failed);
        EXPECT_EQ (last.failure, "The server sent nothing for 1 second.");
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
        EXPECT_EQ (vxmtest::folderContents (content), before);
        EXPECT_TRUE (noArchiveLeft());
        server.releaseHeld();
    }
}

TEST_F (ContentServerFixture, AnUnreachableServerIsAFailureToo)
{
    // Port 1 of the local machine normally has no listener, so the connection is refused at once
    // and no outside network is needed.
    const auto unreachable = juce::URL ("http://127.0.0.1:1" + archivePath);
    ContentDownload download (unreachable, content, [this] (const ContentDownload::Status& s) { statuses.push_back (s); });
    download.start();

    ASSERT_TRUE (vxmtest::waitFor ([&] { return ended(); }));
    EXPECT_EQ (statuses.back().phase, Phase::failed);
    EXPECT_EQ (statuses.back().failure, "Could not reach the content server.");
    EXPECT_TRUE (noArchiveLeft());
}

TEST_F (ContentServerFixture, WithoutALengthTheDownloadShowsNoFractionButItsBytes)
{
    auto items = vxmtest::packOfVersion (8);
    items.push_back ({ "Samples/Noise.wav", std::string (100000, 'n') });
    const auto pack = vxmtest::makeZip (items);
    // The whole pack is sent without a length and the connection is then held open, so the
    // download has the bytes but cannot know that they are all.
    server.setReply (archivePath, { 200, pack, false, pack.size(), true });

    auto download = makeDownload();
    download->start();
    // The first status is the start, before any byte; the second is the first that can show
    // progress.
    ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding() && statuses.size() >= 2; }));

    // Refers into the vector, so it must not be used once further statuses may be added, which can
    // move the elements.
    const auto& progress = statuses.back();
    EXPECT_EQ (progress.phase, Phase::downloading);
    // A negative fraction stands for an unknown length.
    EXPECT_LT (progress.fraction, 0.0f);
    EXPECT_GT (progress.bytesReceived, 0);
    EXPECT_LE (progress.bytesReceived, (juce::int64) pack.size());

    server.releaseHeld();
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ended(); }));
    EXPECT_EQ (statuses.back().phase, Phase::done) << statuses.back().failure;
}

TEST_F (ContentServerFixture, DestroyingADownloadMidTransferStopsItAndLeavesNothing)
{
    auto items = vxmtest::packOfVersion (8);
    items.push_back ({ "Samples/Noise.wav", std::string (100000, 'n') });
    const auto pack = vxmtest::makeZip (items);
    server.setReply (archivePath, { 200, pack, true, pack.size() / 2, true });

    auto download = makeDownload();
    download->start();
    ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding() && statuses.size() >= 2; }));

    const auto started = juce::Time::getMillisecondCounter();
    download.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);

    // Counted after the destructor and before the queue is run, so any late status delivered by a
    // queued message would raise the size.
    const auto seen = statuses.size();
    vxmtest::runPendingMessages(); // the download's thread has ended: whatever it posted is queued
    EXPECT_EQ (statuses.size(), seen);
    EXPECT_EQ (vxmtest::folderContents (content), before);
    EXPECT_TRUE (noArchiveLeft());
}

TEST_F (ContentServerFixture, DestroyingADownloadMidUnpackStopsItAndLeavesNothing)
{
    // Quick to send, slow to write: 24 entries of 8 MB of silence.
    auto items = vxmtest::packOfVersion (8);
    for (int i = 0; i < 24; ++i)
        items.push_back ({ "Samples/Big" + std::to_string (i) + ".wav", std::string (8 << 20, '\0') });

    server.setReply (archivePath, { 200, vxmtest::makeDeflatedZip (items) });

    auto download = makeDownload();
    download->start();
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ! statuses.empty() && statuses.back().phase == Phase::unpacking; }));

    // The first unpacking status comes with most of the 24 large entries still to be written,
    // which gives the destructor work to interrupt.
    download.reset();

    EXPECT_NE (statuses.back().phase, Phase::done);
    EXPECT_EQ (vxmtest::folderContents (content), before);
    EXPECT_TRUE (noArchiveLeft());
}
} // namespace
