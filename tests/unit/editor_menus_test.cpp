// The window's menus and what they write: the options menu with its skins and
// UI sizes, the saved default size, opening and saving presets (plain files and
// bundles) through the choosers' completion, and the macro names edited under
// their knobs.

#include "plugin/PluginProcessor.h"
#include "tests/common/FactoryContent.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/NamesNotText.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/Snapshots.h"
#include "ui/PluginEditor.h"
#include "ui/shell/PresetCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// Each test drives a real editor of a real processor without showing a menu or a file chooser: it
// builds the menu, runs an item's action or hands over the id or file a choice would give, then
// checks the processor, the window and the files on disk. The fixture holds the processor and
// leaves opening to the test, so that skins, sizes and names can be set first. Content folder and
// saved size live on disk and outlast a test, so SetUp clears what an earlier one left there.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::runPendingMessages;
using Menu = VexmoreEditor::OptionsButton;

// A copy of what the tests compare in a menu item, so that it can outlive the menu, which is often
// a temporary.
struct ItemView
{
    juce::String text;
    bool ticked, separator, hasSubMenu;
};

// Lists one level only: a submenu is flagged, not entered. Separators take a place of their own,
// so they count in the sizes and indexes the tests expect.
std::vector<ItemView> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<ItemView> items;
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.isTicked, item.isSeparator, item.subMenu != nullptr });
    }
    return items;
}

// The reference points into the given menu, which owns its submenus. With a temporary menu it is
// good only until the end of the full expression; to keep an iterator on the submenu, hold the
// menu in a local.
const juce::PopupMenu& subMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu != nullptr)
            return *it.getItem().subMenu;
    // Static because it is returned by reference. A missing submenu records a failure and reads as
    // an empty menu, so the caller's own checks carry on without a null to follow.
    static const juce::PopupMenu none;
    ADD_FAILURE() << "no submenu " << text;
    return none;
}

class EditorMenusTest : public ::testing::Test
{
protected:
    // Skipping here leaves out the test's body but not TearDown, so close() has to cope with an
    // editor that was never opened.
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        vxmtest::installFactoryContentMarker();
        // Removed without JUCE's folder search, which overran its copy of some names.
        vxmtest::removeTree (vxm::getContentFolder().getChildFile ("Skins"));
        // The sizes test expects no file until the save item is chosen, and one saved by an
        // earlier test would still be there.
        processor->getDefaultSizeFile().deleteFile();
    }

    void TearDown() override { close(); }

    // Call close() before opening again: while an editor is active, createEditorIfNeeded() returns
    // that same one, and resetting the pointer to the object it already holds would delete it. The
    // pending messages are run so that what the editor posts as it opens is done before a test
    // looks at it.
    VexmoreEditor& open()
    {
        editor.reset (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        runPendingMessages();
        return *editor;
    }

    void close()
    {
        // The processor must forget its active editor before that editor is deleted; otherwise it
        // would keep a dangling pointer and hand it out at the next open().
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }

    // Looked up afresh at each call, since the button goes with its editor: a reference kept
    // across close() would dangle. A child of another type throws, as a cast to a reference cannot
    // give null.
    Menu& optionsMenu() { return dynamic_cast<Menu&> (editor->getChild ("options")); }

    juce::File makeSample (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 480), 48000.0);
        return file;
    }

    // This only picks an unused path. Nothing exists there until a test creates the folder or
    // something inside it.
    juce::TemporaryFile folder;
    // Owned through a pointer so that a test can put a fresh processor in its place halfway; the
    // raw pointer beside it must then be set again. The editor is declared last, so it is
    // destroyed before the processor it refers to.
    std::unique_ptr<VexmoreAudioProcessor> processorOwner = std::make_unique<VexmoreAudioProcessor>();
    VexmoreAudioProcessor* processor = processorOwner.get();
    std::unique_ptr<VexmoreEditor> editor;
};

//==============================================================================
TEST_F (EditorMenusTest, OptionsMenuListsSkinsSizesAndAbout)
{
    // Made in reverse order, while the menu is expected to list A before B.
    for (auto name : { "B", "A" })
        vxm::getContentFolder().getChildFile ("Skins").getChildFile (name).createDirectory();
    // A plain file among the skin folders, which the count of four below (two skins, a separator,
    // one command) shows is left out.
    vxm::getContentFolder().getChildFile ("Skins/not-a-skin.txt").replaceWithText ("x");
    processor->loadSkin ("B");
    processor->setUiScale (0.666f);
    open();

    const auto menu = optionsMenu().getMenu();
    const auto top = itemsOf (menu);
    ASSERT_EQ (top.size(), 4u);
    EXPECT_EQ (top[0].text, "Clear all preview steps");
    EXPECT_EQ (top[1].text, "Themes");
    EXPECT_EQ (top[2].text, "UI Size");
    EXPECT_EQ (top[3].text, "About...");

    const auto themes = itemsOf (subMenu (menu, "Themes"));
    ASSERT_EQ (themes.size(), 4u);
    EXPECT_EQ (themes[0].text, "A");
    EXPECT_FALSE (themes[0].ticked);
    EXPECT_EQ (themes[1].text, "B");
    EXPECT_TRUE (themes[1].ticked) << "the current skin";
    EXPECT_TRUE (themes[2].separator);
    EXPECT_EQ (themes[3].text, "Set as default");

    const auto sizes = itemsOf (subMenu (menu, "UI Size"));
    ASSERT_EQ (sizes.size(), 5u);
    const char* texts[] { "Small", "Medium", "Large" };
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ (sizes[k].text, texts[k]);
        EXPECT_EQ (sizes[k].ticked, k == 1) << texts[k] << " at 0.666";
    }
    EXPECT_TRUE (sizes[3].separator);
    EXPECT_EQ (sizes[4].text, "Save current size as default");
}

TEST_F (EditorMenusTest, OptionsButtonIsADarkBoxWithItsWordAtEverySize)
{
    for (auto scale : vxmtest::uiScales)
    {
        processor->setUiScale (scale);
        open();
        auto& button = optionsMenu();
        // The expected sizes are cut down, not rounded: at a scale of 0.5 the width is 61 * 0.5 =
        // 30.5, so 30 pixels, and the height 11.
        EXPECT_EQ (button.getWidth(), (int) (61 * scale));
        EXPECT_EQ (button.getHeight(), (int) (22 * scale));

        const auto image = vxmtest::snapshotComponent (button, "options_button_" + juce::String (scale));
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff1c1c1cu) << "the box";
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff000000u) << "the outline";

        // Some white text in the middle band.
        bool lit = false;
        // Where the letters fall depends on font and scale, so the whole middle row is searched.
        // The box's own brightness is 0x1c / 255, about 0.11, far below the 0.6 asked for.
        for (int x = 0; x < image.getWidth(); ++x)
            lit = lit || image.getPixelAt (x, image.getHeight() / 2).getBrightness() > 0.6f;
        EXPECT_TRUE (lit) << scale;
        close();
    }
}

TEST_F (EditorMenusTest, ThemesWithoutSkinsIsEmptyAndChoosingASkinLoadsIt)
{
    open();
    // With no skin to list, the separator and the default command are left out too, though the
    // submenu itself must still be there.
    EXPECT_TRUE (itemsOf (subMenu (optionsMenu().getMenu(), "Themes")).empty());
    close();

    vxm::getContentFolder().getChildFile ("Skins/A").createDirectory();
    vxm::getContentFolder().getChildFile ("Skins/B").createDirectory();
    open();
    const auto menu = optionsMenu().getMenu();
    // The iterator walks the submenu inside the local menu, so that menu has to stay alive until
    // the last action has run. Two steps bring it to the second skin, B.
    juce::PopupMenu::MenuItemIterator it (subMenu (menu, "Themes"));
    ASSERT_TRUE (it.next() && it.next());
    ASSERT_EQ (it.getItem().text, "B");
    it.getItem().action();
    EXPECT_EQ (processor->getSkinName(), "B") << "a skin without its own layout still loads";

    // Goes on from B with the same iterator. The menu was built before B was loaded, so the
    // command has to write the skin current when it is chosen.
    while (it.next())
        if (it.getItem().text == "Set as default")
            it.getItem().action();
    EXPECT_EQ (processor->getDefaultSkinFile().loadFileAsString(), "B");
}

TEST_F (EditorMenusTest, ThemesLeaveOutSkinsWhoseNamesAreNotUtf8)
{
    // A content pack's names are not ours: JUCE's own search of the folder
    // overran its copy of an overlong zero.
    const vxmtest::FolderOfNames skins (vxm::getContentFolder().getChildFile ("Skins"));
    skins.folder.getChildFile ("A").createDirectory();
    // Each folder must really be created, or the menu would leave out names that were never there
    // and the test would prove nothing.
    for (const auto& [shape, name] : vxmtest::namesNotText())
        ASSERT_TRUE (vxmtest::makeFolderNamed (skins.folder, name)) << shape;
    open();

    const auto themes = itemsOf (subMenu (optionsMenu().getMenu(), "Themes"));
    ASSERT_EQ (themes.size(), 3u);
    EXPECT_EQ (themes[0].text, "A");
    EXPECT_TRUE (themes[1].separator);
    EXPECT_EQ (themes[2].text, "Set as default");
}

TEST_F (EditorMenusTest, ClearingPreviewStepsClearsAllFiveLists)
{
    auto& controller = processor->getController();
    // Five different steps, 0 among them: 0 is a real step, so clearing has to write -1, not 0.
    controller.setSamplePreviewStep (2);
    controller.setAmplitudePreviewStep (1);
    controller.setPitchPreviewStep (3);
    controller.setFilterPreviewStep (0);
    controller.setEffectPreviewStep (4);
    open();

    const auto menu = optionsMenu().getMenu();
    // Takes the clearing command by its place as the menu's first item, without checking its text.
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    it.getItem().action();
    for (int step : { controller.getSamplePreviewStep(), controller.getAmplitudePreviewStep(),
                      controller.getPitchPreviewStep(), controller.getFilterPreviewStep(),
                      controller.getEffectPreviewStep() })
        EXPECT_EQ (step, -1);
}

TEST_F (EditorMenusTest, SizesResizeAtOnceAndOnlyTheSaveItemWritesTheDefault)
{
    processor->setUiScale (0.666f);
    open();
    const auto sizeFile = processor->getDefaultSizeFile();

    optionsMenu().handleMenuResult (Menu::largeId);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 1000);
    EXPECT_FALSE (sizeFile.exists()) << "changing the size does not save it";
    EXPECT_TRUE (itemsOf (subMenu (optionsMenu().getMenu(), "UI Size"))[2].ticked);

    // JUCE's menus give 0 when they are dismissed without a choice.
    optionsMenu().handleMenuResult (0);
    EXPECT_EQ (editor->getWidth(), 1000) << "a dismissed menu changes nothing";

    // The file holds the shortest text of the scale, so 1 is written as "1", not "1.0". The widths
    // are 1000 times the scale: 0.666 gives 666.
    const struct
    {
        int id;
        const char* content;
        int width;
    } cases[] { { Menu::smallId, "0.5", 500 }, { Menu::mediumId, "0.666", 666 }, { Menu::largeId, "1", 1000 } };
    for (const auto& c : cases)
    {
        optionsMenu().handleMenuResult (c.id);
        EXPECT_EQ (editor->getWidth(), c.width);
        optionsMenu().handleMenuResult (Menu::saveSizeId);
        juce::MemoryBlock bytes;
        // Read as raw bytes, since reading it as text could hide a byte order mark. Comparing the
        // length as well catches anything left over from the longer text saved before: "0.666" has
        // five bytes, "1" has one.
        ASSERT_TRUE (sizeFile.loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString(), c.content) << "no line break, no header bytes";
        EXPECT_EQ (bytes.getSize(), std::strlen (c.content));
    }

    optionsMenu().handleMenuResult (Menu::smallId);
    optionsMenu().handleMenuResult (Menu::saveSizeId);
    // A second processor, built after the save, can know the size only from the file. Small is
    // saved last so that it differs from the Large the loop ended on.
    VexmoreAudioProcessor later;
    EXPECT_FLOAT_EQ (later.getUiScale(), 0.5f) << "new windows open at the saved size";
}

TEST_F (EditorMenusTest, SaveProposesALegalNameInsideTheUserPresetsFolder)
{
    open();
    const auto presets = processor->getUserPresetsFolder();
    // Slashes, backslashes and colons are dropped and the rest kept, so "../../x" becomes "....x".
    // A name that is empty, or is just "..", falls back to Untitled.
    const struct
    {
        const char* presetName;
        const char* fileName;
    } cases[] { { "Warm Pad", "Warm Pad.xml" }, { "../../x", "....x.xml" }, { "", "Untitled.xml" },
                { "..", "Untitled.xml" }, { "a/b\\c:d", "abcd.xml" } };

    for (const auto& c : cases)
    {
        processor->setPresetName (c.presetName);
        const auto proposed = editor->getProposedPresetFile();
        EXPECT_EQ (proposed.getParentDirectory(), presets) << c.presetName;
        EXPECT_EQ (proposed.getFileName(), c.fileName) << c.presetName;
    }

    // The chosen file is saved where it was chosen, and shows up in the bar's list.
    processor->setPresetName ("../../x");
    const auto chosen = editor->getProposedPresetFile();
    // The second argument chooses the form: false writes a plain file, true a bundle folder with
    // its samples.
    editor->presetSaveChosen (chosen, false);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_FALSE (presets.getParentDirectory().getParentDirectory().getChildFile ("x").exists());

    // A Linux chooser hands back the name as typed, with no extension: the preset
    // still gets one, so the bar and the Open dialog's "*.xml" filter list it.
    using Bar = VexmoreEditor::PresetsBar;
    auto& bar = dynamic_cast<Bar&> (editor->getChild ("presets"));
    // An extension in any case is replaced by a lower-case one, after trailing spaces are cut:
    // "Soft.Xml " becomes "Soft.xml". Only .xml counts as one, so "Pad v1.2" keeps its ".2" and
    // gets .xml added; ".xml" alone leaves no name and becomes Untitled.
    const struct
    {
        const char* typed;
        const char* listed;
        const char* written;
    } saves[] { { "Warm Pad", "Warm Pad", "Warm Pad.xml" }, { "Kept.xml", "Kept", "Kept.xml" },
                { "Loud.XML", "Loud", "Loud.xml" }, { "Soft.Xml ", "Soft", "Soft.xml" }, { ".xml", "Untitled", "Untitled.xml" }, { "Pad v1.2", "Pad v1.2", "Pad v1.2.xml" } };

    for (const auto& save : saves)
    {
        editor->presetSaveChosen (presets.getChildFile (save.typed), false);
        EXPECT_TRUE (presets.getChildFile (save.written).existsAsFile()) << save.typed;
        // Catches an extension added twice, such as "Kept.xml.xml".
        EXPECT_FALSE (presets.getChildFile (save.written + juce::String (".xml")).exists()) << save.typed;
        EXPECT_EQ (processor->getPresetName(), save.listed) << save.typed;

        juce::StringArray listed;
        const auto menu = bar.createPresetMenu();
        for (juce::PopupMenu::MenuItemIterator it (subMenu (menu, "User presets")); it.next();)
            listed.add (it.getItem().text);
        EXPECT_TRUE (listed.contains (save.listed)) << save.typed << " not in " << listed.joinIntoString (", ");
    }
}

TEST_F (EditorMenusTest, PlainAndBundledPresetsSaveAndOpenThroughTheChoosersCompletion)
{
    auto& controller = processor->getController();
    // The sample lies outside the target folder, so the bundle's path checked below can only come
    // from a copy made while saving.
    const auto sample = makeSample (folder.getFile().getChildFile ("src/kick.wav"));
    controller.addSamples ({ sample });
    processor->setMacroName (1, "Wobble");
    open();

    // A folder name that would break the document if it were pasted into the text before parsing.
    const auto target = folder.getFile().getChildFile ("Mine & <Best> \"Kits\"");
    target.createDirectory();

    editor->presetSaveChosen (target.getChildFile ("Plain.xml"), false);
    ASSERT_TRUE (target.getChildFile ("Plain.xml").existsAsFile());

    editor->presetSaveChosen (target.getChildFile ("Bundle"), true);
    const auto bundled = target.getChildFile ("Bundle.vxmpreset/Bundle.xml");
    ASSERT_TRUE (bundled.existsAsFile());
    close();

    // A new processor, so that everything checked below comes from the files. The editor was
    // closed first because it refers to the old processor, which is destroyed by this assignment.
    processorOwner = std::make_unique<VexmoreAudioProcessor>();
    processor = processorOwner.get();
    open();
    editor->presetOpened (bundled);
    // The same list object is read again after the second preset is opened, so a preset has to
    // refill the list, not replace it.
    auto& rows = processor->getController().getSampleListState();
    ASSERT_EQ (rows.getNumRows(), 1);
    EXPECT_EQ (juce::File (rows.getFilePath (0)).getParentDirectory(),
               target.getChildFile ("Bundle.vxmpreset/samples"));
    // Two levels above the opened Bundle.xml, past the .vxmpreset folder; a plain preset's folder
    // would be only one level up.
    EXPECT_EQ (processor->getLastPresetFolder(), target) << "the next chooser starts beside the bundle";
    EXPECT_EQ (processor->getMacroName (1), "Wobble");
    // The processor has the new macro name at once, but the label under the knob takes it from a
    // message that has yet to run.
    runPendingMessages();
    EXPECT_EQ (dynamic_cast<juce::Label&> (editor->getChild ("macroLabel1")).getText(), "Wobble");

    editor->presetOpened (target.getChildFile ("Plain.xml"));
    ASSERT_EQ (rows.getNumRows(), 1);
    // A plain preset holds no samples: it refers to the file where it was first added.
    EXPECT_EQ (rows.getFilePath (0), sample.getFullPathName());
    EXPECT_EQ (processor->getPresetName(), "Plain");

    // Cancelling changes nothing.
    editor->presetOpened ({});
    EXPECT_EQ (processor->getPresetName(), "Plain");
}

TEST_F (EditorMenusTest, APresetThatDoesNotOpenOrSaveAndAnEditNoSaveCouldHoldSayWhyAndKeepTheName)
{
    // With the pack's marker in place no content prompt takes the dialog.
    const auto marker = vxm::getContentFolder().getChildFile ("Samples/Silence.wav");
    marker.getParentDirectory().createDirectory();
    marker.replaceWithText ("x");
    // Runs on an early return from a failed ASSERT as well, so the marker does not stay behind for
    // other tests.
    const juce::ScopeGuard removeContent { [] { vxm::getContentFolder().deleteRecursively(); } };

    folder.getFile().createDirectory();
    const auto damaged = folder.getFile().getChildFile ("Damaged.xml");
    // The Row and SampleList elements are never closed, so this is not well-formed XML.
    damaged.replaceWithText ("<vexmore><SampleList><Row filename=\"a.wav\"></vexmore>");
    // Nothing can be created beneath a plain file, whatever the user's rights, so the save fails
    // even when run as root.
    const auto notAFolder = folder.getFile().getChildFile ("notes.txt");
    notAFolder.replaceWithText ("a file where a folder should be");

    // Samples whose paths would take the document past what a save can hold.
    juce::Array<juce::File> pastTheLimit;
    // Each path comes to 4082 characters of folder and 8 of file name, 4090 in all, so about a
    // thousand rows fill 4 MB. The files need not exist, as the edit is refused for its size.
    const auto longFolder = "/" + juce::String::repeatedString ("p", 4080) + "/";
    for (int i = 0; i < vxm::ListStateBase::maxRows; ++i)
        pastTheLimit.add (juce::File (longFolder + juce::String (1000 + i) + ".wav"));

    for (auto scale : vxmtest::uiScales)
    {
        processor->setUiScale (scale);
        open();
        processor->setPresetName ("Kept");
        auto& modal = editor->getModal();
        ASSERT_FALSE (modal.isVisible());

        editor->presetOpened (damaged);
        ASSERT_TRUE (modal.isVisible());
        EXPECT_EQ (modal.getBody().getTitle(), "Preset Not Loaded");
        EXPECT_TRUE (modal.getBody().getMessage().startsWith ("The preset is damaged: ")) << modal.getBody().getMessage();
        EXPECT_EQ (processor->getPresetName(), "Kept");
        ASSERT_TRUE (vxmtest::waitFor ([&modal] { return modal.getBackdropAlpha() >= 1.0f; })) << "the fade-in never ended";
        vxmtest::snapshotComponent (*editor, "preset_not_loaded_" + juce::String (scale));
        // Each dialog is closed before the next step, or the next check that one is visible would
        // pass on the old one.
        modal.close();

        editor->presetSaveChosen (notAFolder.getChildFile ("Beat.xml"), false);
        ASSERT_TRUE (modal.isVisible());
        EXPECT_EQ (modal.getBody().getTitle(), "Preset Not Saved");
        EXPECT_EQ (modal.getBody().getMessage(), "The preset could not be written to " + notAFolder.getFullPathName() + ".");
        EXPECT_EQ (processor->getPresetName(), "Kept");
        modal.close();

        // An edit no save could hold: nothing changes, and the reason shows.
        const auto before = processor->getStateAsText();
        processor->getController().addSamples (pastTheLimit);
        ASSERT_TRUE (modal.isVisible());
        EXPECT_EQ (modal.getBody().getTitle(), "Not Changed");
        EXPECT_TRUE (modal.getBody().getMessage().startsWith ("The project would hold ")
                     && modal.getBody().getMessage().endsWith (" of text as the instrument saves it; at most 4.0 MB can be loaded."))
            << modal.getBody().getMessage();
        EXPECT_EQ (processor->getStateAsText(), before);
        ASSERT_TRUE (vxmtest::waitFor ([&modal] { return modal.getBackdropAlpha() >= 1.0f; })) << "the fade-in never ended";
        vxmtest::snapshotComponent (*editor, "edit_not_made_too_large_" + juce::String (scale));
        modal.close();
        close();
    }
}

TEST_F (EditorMenusTest, APresetChosenUnderANameThatIsNotUtf8IsNeitherOpenedNorSavedThere)
{
    // JUCE's own file browser hands over the system's bytes as they are, and
    // juce::File found another folder and another name in them.
    const vxmtest::FolderOfNames named (folder.getFile().getChildFile ("named"));
    // In UTF-8 the byte 0xe9 opens a three-byte sequence, and neither the "." nor the space that
    // follows it in the names below can continue one.
    const std::string latin1 = "Caf\xe9";
    // The contents are a valid preset, so only the name can be the reason for refusing it.
    ASSERT_TRUE (vxmtest::makeFileNamed (named.folder, latin1 + ".xml", vxm::PresetCatalogue::getInitPresetText().toStdString()));
    open();
    auto& modal = editor->getModal();
    const auto name = processor->getPresetName();

    editor->presetOpened (vxmtest::fileWithName (named.folder, latin1 + ".xml"));
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getBody().getTitle(), "Preset Not Loaded");
    EXPECT_EQ (modal.getBody().getMessage(), "The preset file's path is not UTF-8 text, so it cannot be opened.");
    EXPECT_EQ (processor->getPresetName(), name);
    modal.close();

    editor->presetSaveChosen (vxmtest::fileWithName (named.folder, latin1 + " 2.xml"), false);
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getBody().getTitle(), "Preset Not Saved");
    EXPECT_EQ (modal.getBody().getMessage(), "The preset was not saved: the chosen folder's or file's name is not UTF-8 text.");
    modal.close();

    // Counted through the standard library, not JUCE's folder search, as one of the names is not
    // UTF-8. The one entry is the preset made above.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (named.folder.getFullPathName().toStdString()))
        ++entries;
    EXPECT_EQ (entries, 1) << "nothing was written beside the preset";
}

TEST_F (EditorMenusTest, MacroNamesAreEditedByDoubleClickUpToTwentyCharactersAndSurviveTheHost)
{
    open();
    auto& label = dynamic_cast<juce::Label&> (editor->getChild ("macroLabel2"));
    EXPECT_EQ (label.getText(), processor->getMacroName (2));
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    // Clicking elsewhere therefore keeps what was typed.
    EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());

    label.showEditor();
    auto* text = label.getCurrentTextEditor();
    ASSERT_NE (text, nullptr);
    // With everything selected the insertion replaces the old name, so the limit applies to the
    // new text alone: of its 27 characters the first 20 stay, ending in "slow a".
    text->selectAll();
    text->insertTextAtCaret ("Filter sweep, slow and wide");
    EXPECT_EQ (text->getText(), "Filter sweep, slow a");
    // False means the edit is not discarded, so this commits it as Return would. The text editor
    // is gone afterwards and its pointer must not be used.
    label.hideEditor (false);
    EXPECT_EQ (processor->getMacroName (2), "Filter sweep, slow a");

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    close();

    // Restored into another processor, so the name can only have come through the saved state.
    VexmoreAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getMacroName (2), "Filter sweep, slow a");
}

} // namespace
