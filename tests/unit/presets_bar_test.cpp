// The presets bar: its list of init, factory and user presets, the menu ids,
// stepping without wrap, the dice, the text it shows, its clamp of a stale
// stored position, its layout at each UI scale and how it looks.

#include "qlw/uikit/PresetsWidget.h"
#include "tests/common/KilledChild.h"
#include "tests/common/ShellFixture.h"
#include "ui/shell/PresetCatalogue.h"

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using vxmtest::ShellTest;
using Bar = qlw::PresetsWidget<VexmoreAudioProcessor, vxm::PresetCatalogue>;
using Entry = Bar::Entry;

// The sample path leads nowhere on purpose: the tests look at the row id to learn which preset was
// loaded, not at any sound.
juce::String presetWithOneRow (int rowId)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><vexmore><SampleList follow_rule="0"><Row row_id=")"
           + juce::String (rowId) + R"(" filename="/nowhere/x.wav"/></SampleList><Modulation/>)"
           R"(<PitchList follow_rule="0"/><FilterList follow_rule="0"/><EffectList follow_rule="0"/>)"
           R"(<AmplitudeList follow_rule="0"/></vexmore>)";
}

// Sets up two factory categories and one user preset, which give a list of seven positions: 0 is
// the init preset, 1 to 3 are Bass, 4 and 5 are Keys, and 6 is the user preset "Mine".
class PresetsBarTest : public ShellTest
{
protected:
    PresetsBarTest()
    {
        content = folder.getFile().getChildFile ("content");
        // Row ids tell which preset was loaded: 100 + 10 * category + index.
        const std::vector<std::pair<juce::String, juce::StringArray>> categories {
            { "Bass", { "Deep", "Rumble", "Sub" } }, { "Keys", { "Organ", "Piano" } } };
        for (size_t c = 0; c < categories.size(); ++c)
            for (int j = 0; j < categories[c].second.size(); ++j)
                writePreset (content.getChildFile ("Presets").getChildFile (categories[c].first)
                                 .getChildFile (categories[c].second[j] + ".xml"), 100 + 10 * (int) c + j);
        // The user preset lives in the processor's own folder, not under the content folder. Both
        // lists are taken at one moment, so a test that changes files has to refresh or rescan
        // before it builds a bar.
        writePreset (processor->getUserPresetsFolder().getChildFile ("Mine.xml"), 900);
        processor->refreshUserPresets();
        catalogue.scanFactoryPresets (content);
    }

    static void writePreset (const juce::File& file, int rowId)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (presetWithOneRow (rowId));
    }

    // Reads the first row, so it is of use after a preset with a row has loaded. The init preset
    // has none, and tests check the number of rows for it instead.
    int loadedRowId() { return controller().getSampleListState().getRowId (0); }

    // The bar gets plain pointers to the processor and the catalogue, so it has to be destroyed
    // before the fixture; a local in the test body is. The two empty callbacks are of no interest
    // to these tests.
    std::unique_ptr<Bar> makeBar()
    {
        auto bar = std::make_unique<Bar> (processor.get(), &catalogue, [] {}, [] {});
        bar->rebuildPresetList();
        return bar;
    }

    juce::TemporaryFile folder;
    juce::File content;
    vxm::PresetCatalogue catalogue;
};

TEST_F (PresetsBarTest, EntriesAndMenuIdsOfTwoCategoriesAndAUserPreset)
{
    auto bar = makeBar();
    // An entry is a category and an index. { -1, -1 } is the init preset and { -1, n } the user
    // preset n. The position is an index into this list, while getPresetCount leaves the init
    // preset out and gives 6.
    EXPECT_EQ ((std::vector<Entry> { { -1, -1 }, { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 0 }, { 1, 1 }, { -1, 0 } }),
               bar->getEntries());
    EXPECT_EQ (6, bar->getPresetCount());
    EXPECT_EQ ((std::vector<int> { 3, 2 }), bar->getCategorySizes());

    std::vector<int> ids;
    juce::StringArray texts;
    const auto menu = bar->createPresetMenu();
    // The flag makes the iterator go into submenus. A submenu's own heading comes before its items
    // and cannot be chosen, so its text is collected but not its id.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu == nullptr)
        {
            ids.push_back (item.itemID);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
        texts.add (item.text);
    }
    // Small categories start at 1000 * (category + 1): Keys is category 1, so its second preset,
    // Piano, is 2001. User presets start at 1000000, and 1 is the init preset.
    EXPECT_EQ ((std::vector<int> { 1, 1000, 1001, 1002, 2000, 2001, 1000000 }), ids);
    EXPECT_EQ (juce::StringArray ({ "Default", "Bass", "Deep", "Rumble", "Sub", "Keys", "Organ", "Piano",
                                    "User presets", "Mine" }), texts);
}

TEST_F (PresetsBarTest, EmptyCatalogueOffersOnlyTheInitPreset)
{
    processor->getUserPresetsFolder().getChildFile ("Mine.xml").deleteFile();
    processor->refreshUserPresets();
    // Scanning a folder that does not exist empties the catalogue the fixture filled, so the init
    // preset is the one entry left and neither arrow has anywhere to go.
    catalogue.scanFactoryPresets (folder.getFile().getChildFile ("missing"));
    auto bar = makeBar();

    EXPECT_EQ (0, bar->getPresetCount());
    EXPECT_EQ ((std::vector<Entry> { { -1, -1 } }), bar->getEntries());
    EXPECT_EQ (juce::StringArray ({ "Default" }), vxmtest::menuTexts (bar->createPresetMenu()));

    bar->next();
    bar->previous();
    EXPECT_EQ (0, bar->getPosition());
    EXPECT_EQ (juce::String ("Default :: Init"), bar->getPresetText());
}

TEST_F (PresetsBarTest, ArrowsStepLoadAndStoreWithoutWrapping)
{
    auto bar = makeBar();
    EXPECT_EQ (juce::String ("Default :: Init"), bar->getPresetText());

    bar->next();
    EXPECT_EQ (100, loadedRowId());
    EXPECT_EQ (juce::String ("Bass :: Deep"), bar->getPresetText());
    EXPECT_EQ (1, processor->getCurrentUserPreset());

    bar->previous();
    // Loading the init preset shows "Init :: Default", the reverse of the "Default :: Init" shown
    // before anything was loaded. The two texts tell those states apart.
    EXPECT_EQ (juce::String ("Init :: Default"), bar->getPresetText());
    EXPECT_EQ (0, controller().getSampleListState().getNumRows());
    bar->previous();
    EXPECT_EQ (0, bar->getPosition());

    // Eight steps are two more than the list has after position 0, so the last two must stay at 6
    // and not wrap to the init preset.
    for (int i = 0; i < 8; ++i)
        bar->next();
    EXPECT_EQ (6, bar->getPosition());
    EXPECT_EQ (900, loadedRowId());
    EXPECT_EQ (juce::String ("User :: Mine"), bar->getPresetText());
    EXPECT_EQ (6, processor->getCurrentUserPreset());
}

TEST_F (PresetsBarTest, ChoosingFromTheMenuDoesNotStoreThePosition)
{
    auto bar = makeBar();
    // Marked dirty first, because the text expected after the load is plain, without a mark at its
    // end.
    processor->setStateDirty (true);
    bar->handlePresetMenuResult (2000);

    EXPECT_EQ (4, bar->getPosition());
    EXPECT_EQ (110, loadedRowId());
    EXPECT_EQ (juce::String ("Keys :: Organ"), bar->getPresetText());
    // The menu moved the bar to position 4, but the processor still holds 0. The arrow below steps
    // on from 4 and stores 5, so an arrow stores where it lands and the menu does not.
    EXPECT_EQ (0, processor->getCurrentUserPreset());

    bar->next();
    EXPECT_EQ (111, loadedRowId());
    EXPECT_EQ (5, processor->getCurrentUserPreset());

    bar->handlePresetMenuResult (1000000);
    EXPECT_EQ (juce::String ("User :: Mine"), bar->getPresetText());
    bar->handlePresetMenuResult (0); // dismissed
    // 999 lies between the init preset's id and the first factory id, so it names no item and
    // leaves the position alone, as a dismissed menu does.
    bar->handlePresetMenuResult (999);
    EXPECT_EQ (6, bar->getPosition());
    bar->handlePresetMenuResult (1);
    EXPECT_EQ (juce::String ("Init :: Default"), bar->getPresetText());
    EXPECT_EQ (0, bar->getPosition());
}

TEST_F (PresetsBarTest, NoTwoMenuItemsShareAnIdWhateverTheCounts)
{
    // A category of 1,001 presets (its thousandth and first would take the
    // next category's ids in blocks of 1000), then so many categories that the
    // factory presets reach the user presets' first id. Row ids tell which
    // preset loaded: 1000 + its place in the catalogue.
    const auto many = folder.getFile().getChildFile ("many").getChildFile ("Presets");
    int place = 0;
    // The names are padded with zeros so that file order equals number order. The place runs on
    // across categories: p0000 of Big gets row id 1000, p1000 gets 2000, and Small starts at 2001.
    const auto addCategory = [&] (const juce::String& name, int count)
    {
        for (int j = 0; j < count; ++j)
            writePreset (many.getChildFile (name).getChildFile ("p" + juce::String (j).paddedLeft ('0', 4) + ".xml"),
                         1000 + place++);
    };
    addCategory ("Big", 1001);
    addCategory ("Small", 2);
    // These 997 categories follow Big and Small, since upper case sorts first, and bring the total
    // to 999, so the last one is category 998. Presets: 1001 + 2 + 997 factory ones and two user
    // ones make 2002.
    for (int c = 0; c < 997; ++c)
        addCategory ("c" + juce::String (c).paddedLeft ('0', 3), 1);
    const auto yours = processor->getUserPresetsFolder().getChildFile ("Yours.xml");
    writePreset (yours, 901);
    // The guard also runs when an ASSERT leaves the test early. It was declared before the bar, so
    // the bar is destroyed by the time the list is refreshed.
    const juce::ScopeGuard removeYours { [&] { yours.deleteFile(); processor->refreshUserPresets(); } };
    processor->refreshUserPresets();
    catalogue.scanFactoryPresets (many.getParentDirectory());
    auto bar = makeBar();
    ASSERT_EQ (2002, bar->getPresetCount());

    // Every item's id names the very preset the item shows.
    const auto ids = bar->getMenuIds();
    const auto categories = catalogue.getFactoryCategories();
    std::set<int> seen;
    juce::String submenu;
    const auto menu = bar->createPresetMenu();
    // A submenu's heading arrives before its items, so the last heading seen is the category of
    // the items that follow. Each id is turned back into an entry and compared with the text
    // shown; the init preset has neither a category nor a user name to compare.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            submenu = item.text;
            continue;
        }

        EXPECT_TRUE (seen.insert (item.itemID).second) << "id " << item.itemID << " twice";
        const auto entry = ids.entryOf (item.itemID);
        ASSERT_TRUE (entry.has_value()) << item.itemID;
        if (entry->first >= 0)
        {
            EXPECT_EQ (categories[entry->first], submenu);
            EXPECT_EQ (catalogue.getFactoryPresetNames (entry->first)[entry->second], item.text);
        }
        else if (entry->second >= 0)
        {
            EXPECT_EQ (processor->getUserPresetName (entry->second), item.text);
        }
    }
    EXPECT_EQ (2003u, seen.size());
    // Big needs two blocks of 1000, 1000 to 2999, so Small starts at 3000 and category c at 1000 *
    // (c + 2). For c = 998 that is 1000000, where user presets start in a small catalogue, so
    // their first id moves up to 1001000.
    EXPECT_EQ (1000000, ids.idOf ({ 998, 0 }));
    EXPECT_EQ (1001000, ids.idOf ({ -1, 0 }));

    // The row id is 1000 plus the preset's place: Big's last is 1000 + 1000 = 2000, and the last
    // category is place 1999, so 2999. Mine and Yours carry the ids written for them.
    const struct
    {
        Entry entry;
        int rowId;
        const char* shown;
    } chosen[] {
        { { 0, 999 }, 1999, "Big :: p0999" },
        { { 0, 1000 }, 2000, "Big :: p1000" },
        { { 1, 0 }, 2001, "Small :: p0000" },
        { { 998, 0 }, 2999, "c996 :: p0000" },
        { { -1, 0 }, 900, "User :: Mine" },
        { { -1, 1 }, 901, "User :: Yours" },
    };
    for (const auto& c : chosen)
    {
        bar->handlePresetMenuResult (ids.idOf (c.entry));
        EXPECT_EQ (c.rowId, loadedRowId()) << c.shown;
        EXPECT_EQ (juce::String (c.shown), bar->getPresetText());
    }

    // Ids no item has select nothing.
    for (const auto unused : { 0, 999, 2001, 2999, ids.userFirstId + 2 })
    {
        bar->handlePresetMenuResult (unused);
        EXPECT_EQ (901, loadedRowId()) << unused;
    }
}

TEST_F (PresetsBarTest, DiceNamesWithoutLoadingAndArrowsStepFromTheOldPosition)
{
    auto bar = makeBar();
    bar->handlePresetMenuResult (1001);
    const auto rows = controller().getSampleListState().getNumRows();

    bar->getDiceButton().mouseUp (vxmtest::mouseEventAt (bar->getDiceButton(), { 1.0f, 1.0f }, vxmtest::leftButton()));
    EXPECT_TRUE (bar->getPresetText().startsWith ("User :: "));
    EXPECT_TRUE (bar->getPresetText().endsWith (" *"));
    // Together with the two checks above, this says that the dice put a name that is not empty
    // between the prefix and the mark.
    EXPECT_NE (juce::String ("User ::  *"), bar->getPresetText());
    EXPECT_EQ (rows, controller().getSampleListState().getNumRows());
    EXPECT_EQ (101, loadedRowId());

    // Id 1001 set position 2, and the dice did not move it, so the arrow lands on position 3, row
    // 102. Loading a preset also replaces the name the dice gave.
    bar->next();
    EXPECT_EQ (102, loadedRowId());
    EXPECT_EQ (juce::String ("Bass :: Sub"), bar->getPresetText());

    bar->setPresetFromFile ("Saved One");
    EXPECT_EQ (juce::String ("User :: Saved One"), bar->getPresetText());
}

TEST_F (PresetsBarTest, APresetThatFailsToLoadLeavesTheNameAndSoundAsTheyWere)
{
    // "Mine" sorts after "Broken", so the arrows meet the broken one first.
    const auto broken = processor->getUserPresetsFolder().getChildFile ("Broken.xml");
    broken.replaceWithText ("<vexmore><SampleList");
    const juce::ScopeGuard removeBroken { [&] { broken.deleteFile(); processor->refreshUserPresets(); } };
    processor->refreshUserPresets();
    auto bar = makeBar();
    // The bar needs a size because the click below goes to the centre of the laid-out next button.
    bar->setSize (450, 64);
    bar->handlePresetMenuResult (2001);
    ASSERT_EQ (juce::String ("Keys :: Piano"), bar->getPresetText());

    auto& next = bar->getNextButton();
    const auto clickNext = [&next]
    {
        const auto centre = next.getLocalBounds().getCentre().toFloat();
        next.mouseDown (vxmtest::mouseEventAt (next, centre, vxmtest::leftButton()));
        next.mouseUp (vxmtest::mouseEventAt (next, centre, vxmtest::leftButton()));
    };
    clickNext();
    // The failed load keeps the sound and name of Piano, yet the step itself counts: the next
    // click goes on to Mine at position 7 instead of meeting Broken at 6 again.
    EXPECT_EQ (111, loadedRowId());
    EXPECT_EQ (juce::String ("Keys :: Piano"), bar->getPresetText());
    EXPECT_EQ (0, processor->getCurrentUserPreset()) << "the failed step is not stored";

    clickNext();
    EXPECT_EQ (900, loadedRowId());
    EXPECT_EQ (juce::String ("User :: Mine"), bar->getPresetText());
    EXPECT_EQ (7, processor->getCurrentUserPreset());

    // Broken is the first user preset, so its id is chosen here. A failure from the menu leaves
    // the name and the sound alone just as one from an arrow does.
    bar->handlePresetMenuResult (bar->firstUserId);
    EXPECT_EQ (900, loadedRowId());
    EXPECT_EQ (juce::String ("User :: Mine"), bar->getPresetText()) << "chosen from the list";
}

TEST_F (PresetsBarTest, APresetThatFailsToLoadSaysWhatWasWrong)
{
    using Make = std::function<void (const juce::File&)>;
    // Each case brings a function that creates its file, since a FIFO, a link or a sparse file
    // cannot be described by its text. They return void, which the ASSERT macros inside them
    // require.
    const auto text = [] (const std::string& bytes) -> Make
    {
        // The bytes are captured by value because the returned function is called long after the
        // argument is gone.
        return [bytes] (const juce::File& file) { ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())); };
    };
    const auto linkTo = [] (const char* target) -> Make
    {
        return [target] (const juce::File& file) { ASSERT_EQ (0, ::symlink (target, file.getFullPathName().toRawUTF8())); };
    };

    const auto valid = presetWithOneRow (7).toStdString();
    // The @ marks the place where a case puts its bytes. That is done on a std::string, which can
    // hold zero bytes and bytes that are not UTF-8.
    const auto namedDrive = juce::String (valid).replace ("<vexmore>", "<vexmore macro1_name=\"@\">").toStdString();
    const auto withName = [&namedDrive] (const std::string& bytes) { return std::string (namedDrive).replace (namedDrive.find ('@'), 1, bytes); };
    // 8 is the length of "/nowhere", so the bytes take the place of the start of the sample path
    // and the rest of the preset stays valid.
    const auto withPath = [&valid] (const std::string& bytes) { return std::string (valid).replace (valid.find ("/nowhere"), 8, bytes); };

    // The problem is the start of the expected message, as some go on with details. For the zero
    // byte the message gives a position: the @ is replaced by "Dri", a zero and "ve", so the text
    // is cut 3 bytes after where the @ stood.
    const struct
    {
        const char* what;
        Make make;
        juce::String problem;
        bool hungOnce = false;
    } cases[] {
        { "cut short", text ("<vexmore><SampleList"), "The preset is damaged: " },
        { "foreign XML", text ("<html><body/></html>"), "The file holds XML, but no vexmore preset." },
        { "empty", [] (const juce::File& file) { ASSERT_TRUE (file.create()); }, "The preset is empty." },
        { "no sample list", text ("<vexmore><Modulation/></vexmore>"), "The preset has no readable sample list." },
        { "a repeated attribute", text ("<vexmore><SampleList follow_rule=\"0\" follow_rule=\"1\"/></vexmore>"),
          "The preset is damaged: " },
        { "nested too deep", text ("<vexmore><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a>"
                                   "</a></a></a></a></a></a></a></a></a></a></vexmore>"),
          "The preset is nested far deeper than any preset" },
        { "a sample path behind a UTF-16 byte-order mark", text (withPath ("\xFF\xFE//home/kick")), "The preset is not UTF-8 text.", true },
        { "a sample path of an encoded surrogate", text (withPath ("/\xED\xA0\x80")), "The preset is not UTF-8 text." },
        { "two UTF-8 byte-order marks", text ("\xEF\xBB\xBF\xEF\xBB\xBF" + valid), "The preset is damaged: it does not begin with an XML element." },
        { "a zero byte in a macro name", text (withName (std::string ("Dri\0ve", 6))),
          "The preset is damaged: a zero byte cuts its text short after " + juce::String ((int) namedDrive.find ('@') + 3) + " bytes." },
        { "a FIFO", [] (const juce::File& file) { ASSERT_EQ (0, ::mkfifo (file.getFullPathName().toRawUTF8(), 0600)); },
          "The preset file is not a regular file.", true },
        { "a device", linkTo ("/dev/zero"), "The preset file is not a regular file.", true },
        { "a 300 MB file", [&valid] (const juce::File& file)
          {
              // The file begins with a valid preset and is then extended to 300 * 1048576 bytes,
              // so its size is what gets it refused.
              ASSERT_TRUE (file.replaceWithData (valid.data(), valid.size()));
              ASSERT_EQ (0, ::truncate (file.getFullPathName().toRawUTF8(), 300 << 20)); // sparse: no disk is filled
          },
          "The preset holds 300.0 MB of text; at most 4.0 MB can be loaded." },
    };

    const auto file = processor->getUserPresetsFolder().getChildFile ("Faulty.xml");
    // unlink removes a link or a FIFO itself and does not touch what a link leads to, such as
    // /dev/zero. The second call takes care of what unlink cannot remove, such as a folder.
    const auto remove = [&file] { ::unlink (file.getFullPathName().toRawUTF8()); file.deleteRecursively(); };
    const juce::ScopeGuard removeFaulty { [&] { remove(); processor->refreshUserPresets(); } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        remove();
        c.make (file);
        processor->refreshUserPresets();
        auto bar = makeBar();
        // Each case starts from Piano, position 5 and row 111, in a new bar, so the name and sound
        // after the failure can be compared with known ones.
        bar->handlePresetMenuResult (2001);
        ASSERT_EQ (juce::String ("Keys :: Piano"), bar->getPresetText());

        // A shape that once held the message thread for good is first chosen
        // in a child given a bound, so that its return fails the test.
        if (c.hungOnce)
            ASSERT_TRUE (vxmtest::runInChild ([&bar] { bar->handlePresetMenuResult (bar->firstUserId); return true; }, 0).succeeded);

        juce::StringArray told;
        bar->onLoadFailed = [&told] (const juce::String& problem) { told.add (problem); };
        bar->handlePresetMenuResult (bar->firstUserId); // "Faulty" sorts before "Mine"

        // One choice gives one message, not none and not two.
        ASSERT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].startsWith (c.problem)) << told[0];
        EXPECT_EQ (juce::String ("Keys :: Piano"), bar->getPresetText());
        EXPECT_EQ (111, loadedRowId());

        // The arrows say it too, and a preset that loads says nothing.
        bar->next();
        EXPECT_EQ (told.size(), 2);
        EXPECT_EQ (111, loadedRowId());
        bar->next();
        EXPECT_EQ (900, loadedRowId());
        EXPECT_EQ (told.size(), 2);
    }
}

TEST_F (PresetsBarTest, StaleStoredPositionIsClampedToTheList)
{
    // Stored before the bar is made, because the bar takes its starting position from the
    // processor. The list has seven entries, so 40 becomes 6.
    processor->setCurrentUserPreset (40); // stored before presets were removed
    auto bar = makeBar();
    EXPECT_EQ (6, bar->getPosition());

    bar->next();
    EXPECT_EQ (6, bar->getPosition());
    bar->previous();
    EXPECT_EQ (5, bar->getPosition());
    EXPECT_EQ (111, loadedRowId());

    // A catalogue that shrinks while the bar lives brings the position back too.
    content.getChildFile ("Presets").getChildFile ("Keys").deleteRecursively();
    catalogue.scanFactoryPresets (content);
    // Without Keys the list is the init preset, three of Bass and Mine, so the last position is 4.
    // Stepping back from there gives position 3, Sub, with row 102.
    bar->rebuildPresetList();
    EXPECT_EQ (4, bar->getPresetCount());
    EXPECT_EQ (4, bar->getPosition());
    bar->previous();
    EXPECT_EQ (102, loadedRowId());
}

TEST_F (PresetsBarTest, LayoutAtEachScaleAndSnapshots)
{
    auto bar = makeBar();
    bar->setColours (layout->getColour ("ColourWhite"), layout->getColour ("ColourBlack"),
                     layout->getColour ("ColourLFOBackground"));

    // At this size half the height is 32. Three square buttons take 96 of the width, and the two
    // arrows share the remaining 354, 177 each.
    bar->setSize (450, 64);
    EXPECT_EQ (juce::Rectangle<int> (5, 5, 10, 22), bar->getDiceButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 32, 32, 32), bar->getListButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (32, 32, 32, 32), bar->getOpenButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (64, 32, 32, 32), bar->getSaveButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (96, 32, 177, 32), bar->getPreviousButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (273, 32, 177, 32), bar->getNextButton().getBounds());
    // 14 leaves out the left edge, where the list button, drawn with all four edges, already has
    // its line. The previous arrow is open on the left for the same reason, beside the save
    // button.
    EXPECT_EQ (14, bar->getOpenButton().edgeMask);
    EXPECT_EQ (16, bar->getListButton().edgeMask);
    EXPECT_TRUE (bar->getPreviousButton().openLeft);
    EXPECT_EQ (juce::String ("Factory presets"), bar->getListButton().getTooltip());

    for (auto scale : vxmtest::uiScales)
    {
        bar->setSize ((int) (450 * scale), (int) (64 * scale));
        // The lower row takes what the rounded-down half leaves, so with an odd height it is one
        // pixel taller than the upper one, and its buttons stay square.
        const auto half = bar->getHeight() / 2;
        EXPECT_EQ (bar->getWidth(), bar->getNextButton().getRight());
        EXPECT_EQ (half, bar->getListButton().getY());
        EXPECT_EQ (bar->getHeight() - half, bar->getListButton().getWidth());

        auto image = vxmtest::snapshotComponent (*bar, "presets_bar_" + juce::String (scale));
        // The text in the upper half, the arrows in the lower one.
        EXPECT_GT (vxmtest::countBrightPixels (image, { 20, 0, bar->getWidth() - 40, half }), 20);
        // The button is shrunk by 2 pixels on each side so that its outline is not counted as part
        // of the arrow.
        EXPECT_GT (vxmtest::countBrightPixels (image, bar->getNextButton().getBounds().reduced (2)), 4);
    }

    // This picture is for looking at: it shows a loaded preset after the state was marked dirty,
    // and no pixel of it is checked.
    bar->next();
    processor->setStateDirty (true);
    vxmtest::snapshotComponent (*bar, "presets_bar_dirty_1");
}
} // namespace
