/*
 * Checks how a line-based layout text becomes typed entries and how they are read back as
 * positions, ratios, numbers, strings, colours and switches. The first tests feed small texts to
 * LayoutHelper, directly or through Parsed, and cover the reading rules, files, the size limit and
 * the placing of components. Store wraps a helper and is also tried as one object shared by the
 * whole process. The last tests compare the embedded default layout with the defaultLayout table.
 * For a store the order of calls matters: loading a file empties it first, while loading text adds
 * to what is there.
 */
#include "qlw/layout/LayoutHelper.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <variant>

namespace
{
using qlw::LayoutHelper;

// An empty tag. JUCE shares one object per type, so this tag gives the tests a store of their own,
// apart from one made for any other owner.
struct TestOwner {};
using Store = qlw::LayoutHelperWrapper<TestOwner>;

// Fallbacks that no text in these tests contains, so getting one back proves that the key is
// absent or of another kind.
const juce::Rectangle<int> noPosition { -999, -999, -999, -999 };
const juce::Rectangle<double> noRatio { -999.0, -999.0, -999.0, -999.0 };
constexpr float noValue = -999.0f;

// A temporary folder below the test's own home, removed at the end.
struct TempFolder
{
    // The folder member is initialised where it is declared, before this body runs, so the name is
    // already set here.
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto file = folder.getChildFile (name);
        // The two false flags give UTF-8 without a byte order mark, and the null pointer leaves
        // line endings as they are. Tests that depend on CR LF or on an exact file size need both.
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    // The random part keeps test processes running at the same time out of each other's folders,
    // which matters because the destructor deletes the whole folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("layout-store-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

// A store holding the entries of one text.
struct Parsed : LayoutHelper
{
    // Inheriting, rather than returning a filled helper, lets a test declare the store const in
    // one line and still call the getters on it.
    explicit Parsed (const juce::String& text) { parse (text); }
};
} // namespace

TEST (LayoutStore, OneEntryOfEachKind)
{
    LayoutHelper layout;
    layout.parse ("a pos 1 2\r\n"
                  "b pos 12px -3 1.9 x\r\n"
                  "c ratio 0.25 0.5 0.5 0.25\r\n"
                  "d value 0.5\r\n"
                  "e value 2e1\r\n"
                  "f string Hello%20World again\r\n"
                  "g colour 300 -5 128\r\n"
                  "h colour 1 2 3 4\r\n"
                  "on switch on\r\n"
                  "capital switch On\r\n"
                  "number switch 1\r\n"
                  "bare switch\r\n");

    // Missing numbers read as 0, so two given numbers leave width and height at 0.
    EXPECT_EQ (layout.getPosition ("a", noPosition), juce::Rectangle<int> (1, 2, 0, 0));
    // Each number is read as far as it makes sense: 12px gives 12, 1.9 loses its fraction, and x
    // gives 0 instead of spoiling the line.
    EXPECT_EQ (layout.getPosition ("b", noPosition), juce::Rectangle<int> (12, -3, 1, 0));
    EXPECT_EQ (layout.getRatio ("c", noRatio), juce::Rectangle<double> (0.25, 0.5, 0.5, 0.25));
    EXPECT_FLOAT_EQ (layout.getValue ("d", noValue), 0.5f);
    EXPECT_DOUBLE_EQ (layout.getValue ("e", -999.0), 20.0);
    // A string is one word, with %20 standing for a space; the separate word "again" is not part
    // of it.
    EXPECT_EQ (layout.getString ("f"), juce::String ("Hello World"));

    // Out-of-range components are limited; a missing alpha is fully transparent.
    const auto g = layout.getColour ("g");
    EXPECT_EQ (g.getRed(), 255);
    EXPECT_EQ (g.getGreen(), 0);
    EXPECT_EQ (g.getBlue(), 128);
    EXPECT_EQ (g.getAlpha(), 0);
    // Alpha comes last in the text but first in the packed value: 1 2 3 4 becomes 04 01 02 03.
    EXPECT_EQ (layout.getColour ("h").getARGB(), 0x04010203u);

    EXPECT_TRUE (layout.getSwitch ("on"));
    // Only the exact lower-case word "on" turns a switch on. Anything else, even no word at all,
    // reads as off.
    EXPECT_FALSE (layout.getSwitch ("capital"));
    EXPECT_FALSE (layout.getSwitch ("number"));
    EXPECT_FALSE (layout.getSwitch ("bare"));

    // Counts "bare" too: a line with a known kind but no value still makes an entry.
    EXPECT_EQ (layout.getNumKeys(), 12);
}

TEST (LayoutStore, EveryColourByteSurvivesTheRoundTrip)
{
    // Green runs against the other three, so a mix-up with it shows: v = 3 writes 3 252 3 3. With
    // v from 0 to 255, each of the four components takes every byte value once.
    juce::String text;
    for (int v = 0; v < 256; ++v)
        text << "c" << v << " colour " << v << " " << (255 - v) << " " << v << " " << v << "\n";

    const Parsed layout (text);

    for (int v = 0; v < 256; ++v)
    {
        const auto c = layout.getColour ("c" + juce::String (v));
        ASSERT_EQ (c.getRed(), v);
        ASSERT_EQ (c.getGreen(), 255 - v);
        ASSERT_EQ (c.getBlue(), v);
        ASSERT_EQ (c.getAlpha(), v);
    }
}

TEST (LayoutStore, LaterLineOfAKeyWins)
{
    const Parsed layout ("k pos 0 0 100 100\n"
                                "k pos 697 123 0 0\n"
                                "m pos 1 2 3 4\n"
                                "m value 7\n");

    // The later line replaces the whole entry; nothing of the earlier 100 by 100 size is merged
    // in. The default layout relies on this for undo_button_position.
    EXPECT_EQ (layout.getPosition ("k", noPosition), juce::Rectangle<int> (697, 123, 0, 0));

    // A later line of another kind replaces the entry: only its own getter reads it.
    EXPECT_FLOAT_EQ (layout.getValue ("m", noValue), 7.0f);
    EXPECT_EQ (layout.getPosition ("m", noPosition), noPosition);
    // Four lines but two keys, as a replaced entry is not counted again.
    EXPECT_EQ (layout.getNumKeys(), 2);
}

TEST (LayoutStore, MalformedLinesAreSkippedAndOthersKept)
{
    const Parsed layout ("first pos 1 1 1 1\n"
                                "twospaces  pos 5 5 5 5\n"
                                " leading pos 6 6 6 6\n"
                                "tab\tpos 7 7 7 7\n"
                                "capital Pos 8 8 8 8\n"
                                "capital2 Colour 1 2 3 4\n"
                                "# comment line\n"
                                "unknown size 3 3\n"
                                "\n"
                                "   \n"
                                "lonely\n"
                                "trailing pos 2 2 2 2 \n"
                                "last colour 10 20 30 40");

    EXPECT_EQ (layout.getPosition ("first", noPosition), juce::Rectangle<int> (1, 1, 1, 1));
    // A space after the last number does no harm, unlike a doubled space before the kind or one in
    // front of the key.
    EXPECT_EQ (layout.getPosition ("trailing", noPosition), juce::Rectangle<int> (2, 2, 2, 2));
    // The last line has no line ending and must still be read. Alpha 40 is 0x28, followed by 0A 14
    // 1E for 10 20 30.
    EXPECT_EQ (layout.getColour ("last").getARGB(), 0x280A141Eu);

    // Includes keys that careless splitting could create, such as the empty key before a leading
    // space, or a word with the tab still inside it.
    for (auto* key : { "twospaces", "leading", "", "tab", "tab\tpos", "capital", "capital2", "#", "unknown", "lonely" })
    {
        EXPECT_EQ (layout.getPosition (key, noPosition), noPosition) << key;
        EXPECT_EQ (layout.getColour (key), juce::Colours::transparentBlack) << key;
    }

    // Only first, trailing and last remain, so the skipped lines left no entry under some other
    // key either.
    EXPECT_EQ (layout.getNumKeys(), 3);
}

TEST (LayoutStore, AbsurdValuesAreClampedAsTheyAreRead)
{
    // A skin comes from a content pack: the views add and scale what they read,
    // so nothing may come out near the ends of int or as NaN.
    const Parsed layout ("huge pos 2147483647 -2147483648 99999999999 -99999999999\n"
                         "value value 1e300\n"
                         "negative value -inf\n"
                         "notanumber value nan\n"
                         "ratio ratio nan 1e300 -1e300 0.5\n"
                         "sane pos 877 143 981 134");

    constexpr int m = LayoutHelper::maxCoordinate;
    // The last two numbers do not fit in an int, so the limit has to apply before they are
    // narrowed; a wrapped number could land anywhere in the range.
    EXPECT_EQ (layout.getPosition ("huge", noPosition), juce::Rectangle<int> (m, -m, m, -m));
    EXPECT_EQ (layout.getValue ("value", noValue), (float) m);
    EXPECT_EQ (layout.getValue ("negative", 0.0), (double) -m);
    // The key exists, so NaN becomes 0 rather than the caller's fallback. Infinity, by contrast,
    // goes to the limit on its side.
    EXPECT_EQ (layout.getValue ("notanumber", noValue), 0.0f);
    // Each component is limited on its own; the sound 0.5 survives beside three bad ones.
    EXPECT_EQ (layout.getRatio ("ratio", noRatio), juce::Rectangle<double> (0.0, (double) m, (double) -m, 0.5));
    EXPECT_EQ (layout.getPosition ("sane", noPosition), juce::Rectangle<int> (877, 143, 981, 134));

    // Scaled as the views scale them, they stay whole pixel counts.
    EXPECT_EQ (LayoutHelper::toPixels (std::nan ("") * 2.0), 0);
    // Pixel counts have their own cap, 1 << 24 or 16777216. The next check shows that four times
    // the coordinate limit still fits below it.
    EXPECT_EQ (LayoutHelper::toPixels (1e300), 1 << 24);
    EXPECT_EQ (LayoutHelper::toPixels ((double) m * 2.0 + (double) m * 2.0), 4 * m);
}

TEST (LayoutStore, LineEndingsDoNotMatter)
{
    for (auto* end : { "\r\n", "\n", "\r" })
    {
        const juce::String e (end);
        // The doubled ending makes a blank line in each style, and the text stops without one.
        // With CR LF this also shows that the pair counts as a single line end.
        const Parsed layout ("a pos 1 2 3 4" + e + e + "b value 0.25" + e + "c switch on");

        EXPECT_EQ (layout.getPosition ("a", noPosition), juce::Rectangle<int> (1, 2, 3, 4));
        EXPECT_FLOAT_EQ (layout.getValue ("b", noValue), 0.25f);
        EXPECT_TRUE (layout.getSwitch ("c"));
        EXPECT_EQ (layout.getNumKeys(), 3);
    }
}

TEST (LayoutStore, AbsentKeysGiveFallbacks)
{
    const Parsed layout ("LightKnobs switch on\nColourWhite colour 255 255 255 255\n");

    EXPECT_EQ (layout.getPosition ("nothing", { 0, 0, 100, 100 }), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (layout.getRatio ("nothing", { 0.0, 0.0, 1.0, 1.0 }), juce::Rectangle<double> (0.0, 0.0, 1.0, 1.0));
    // A fallback is passed only for positions, ratios and values. Strings, colours and switches
    // have fixed answers instead: empty, transparent black and off.
    EXPECT_FLOAT_EQ (layout.getValue ("indicator_bg_alpha", 1.0f), 1.0f);
    EXPECT_EQ (layout.getString ("nothing"), juce::String());
    EXPECT_EQ (layout.getColour ("nothing"), juce::Colours::transparentBlack);
    EXPECT_FALSE (layout.getSwitch ("nothing"));

    // Keys are case-sensitive, and a lookup adds nothing.
    EXPECT_FALSE (layout.getSwitch ("lightknobs"));
    // The key is there but holds a switch, so the colour getter treats it as absent.
    EXPECT_EQ (layout.getColour ("LightKnobs"), juce::Colours::transparentBlack);
    // Guards against a lookup that inserts, as operator[] on a standard map would.
    EXPECT_EQ (layout.getNumKeys(), 2);
}

TEST (LayoutStore, ParseAddsLoadReplaces)
{
    TempFolder temp;
    const auto skin = temp.write ("layout.data", "a pos 1 2 3 4\r\nb value 2\r\n");

    LayoutHelper layout;
    layout.parse ("a pos 9 9 9 9\nc switch on\n");
    layout.parse ("b value 5\n");
    // The second parse named only b, so a and c must still be there.
    EXPECT_EQ (layout.getPosition ("a", noPosition), juce::Rectangle<int> (9, 9, 9, 9));
    EXPECT_FLOAT_EQ (layout.getValue ("b", noValue), 5.0f);
    EXPECT_TRUE (layout.getSwitch ("c"));

    // A load starts from an empty store.
    layout.load (skin);
    // The path is kept along with the entries, and further down it is updated even when the file
    // does not exist.
    EXPECT_EQ (layout.getLayoutFile(), skin);
    EXPECT_EQ (layout.getPosition ("a", noPosition), juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_FLOAT_EQ (layout.getValue ("b", noValue), 2.0f);
    EXPECT_FALSE (layout.getSwitch ("c"));
    EXPECT_EQ (layout.getNumKeys(), 2);

    // A missing file after a good one leaves nothing of the previous skin.
    const auto missing = temp.folder.getChildFile ("Skins").getChildFile ("Gone").getChildFile ("layout.data");
    layout.load (missing);
    // Old entries must go even though nothing could be read; otherwise a missing skin would show a
    // mixture with the one before it.
    EXPECT_EQ (layout.getNumKeys(), 0);
    EXPECT_EQ (layout.getPosition ("a", noPosition), noPosition);
    EXPECT_EQ (layout.getLayoutFile(), missing);

    // A folder reads as empty text.
    layout.load (skin);
    // The skin is loaded again just before, so that the folder has entries to clear.
    layout.load (temp.folder);
    EXPECT_EQ (layout.getNumKeys(), 0);

    // The constructor that takes a file does the same as load on an empty helper.
    const LayoutHelper fromConstructor (skin);
    EXPECT_EQ (fromConstructor.getPosition ("a", noPosition), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST (LayoutStore, AFileTooLargeToReadIsRefusedWithItsSizeAndTheStoreFallsBack)
{
    TempFolder temp;
    juce::String huge;
    {
        // One key written over and over, to past the limit.
        juce::MemoryOutputStream out;
        // Each line is 18 bytes, so the text passes the limit by 18 bytes at most. That tests the
        // edge itself rather than some far larger size.
        while ((juce::int64) out.getDataSize() <= LayoutHelper::maxFileBytes)
            out << "Panel pos 1 2 3 4\n";
        huge = out.toString();
    }
    const auto tooLarge = temp.write ("huge.data", huge);
    // Cuts at the limit and then back to the last line end, so the text stops at a whole line,
    // fewer than 18 bytes short of the limit. Characters can be counted as bytes because the text
    // is ASCII.
    const auto atTheLimit = temp.write ("limit.data", huge.substring (0, (int) LayoutHelper::maxFileBytes).upToLastOccurrenceOf ("\n", true, false));

    Store store;
    // Fills the store first, so the check for zero keys shows that a refused file also drops what
    // was there before.
    store.loadFromText ("Panel pos 9 9 9 9\n");
    EXPECT_FALSE (store.loadFromFile (tooLarge));
    EXPECT_EQ (store.getLayoutHelper().getLoadProblem(),
               "The layout file holds " + juce::File::descriptionOfSizeInBytes (tooLarge.getSize()) + "; at most 256.0 KB can be read.");
    EXPECT_EQ (store.getLayoutHelper().getNumKeys(), 0);

    EXPECT_TRUE (store.loadFromFile (atTheLimit));
    // A successful load must clear the earlier message, or callers would go on reporting a problem
    // that is over.
    EXPECT_EQ (store.getLayoutHelper().getLoadProblem(), juce::String());
    EXPECT_EQ (store.getPosition ("Panel", noPosition), juce::Rectangle<int> (1, 2, 3, 4));

    // The same bytes through the reader behind the file (and the layout fuzz target).
    LayoutHelper reader;
    // Takes a pointer and a byte count. The expected message is built from that count here and
    // from the size on disk above; both name the actual size.
    EXPECT_FALSE (reader.read (huge.toRawUTF8(), huge.getNumBytesAsUTF8()));
    EXPECT_EQ (reader.getLoadProblem(), "The layout file holds " + juce::File::descriptionOfSizeInBytes ((juce::int64) huge.getNumBytesAsUTF8())
                                            + "; at most 256.0 KB can be read.");
    EXPECT_EQ (reader.getNumKeys(), 0);
    const auto limitText = atTheLimit.loadFileAsString();
    EXPECT_TRUE (reader.read (limitText.toRawUTF8(), limitText.getNumBytesAsUTF8()));
    EXPECT_TRUE (reader.getLoadProblem().isEmpty());
    // The thousands of lines all write the same key, so just one entry is left.
    EXPECT_EQ (reader.getNumKeys(), 1);
}

TEST (LayoutStore, BoundsFromKeys)
{
    // Components need JUCE's message thread set up, and this must outlive them, so it is declared
    // first.
    juce::ScopedJuceInitialiser_GUI gui;

    const Parsed layout ("master_position pos 877 143 981 134\n"
                                "negative pos -7 5 10 10\n"
                                "half ratio 0.25 0.5 0.5 0.25\n");

    juce::Component parent, child, loose;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (child);

    // Each value is floored on its own, negatives towards minus infinity.
    layout.setBoundsScaled (child, "master_position", 0.666);
    // The scale applies to size as well as place: 877 * 0.666 = 584.08, 143 * 0.666 = 95.24, 981 *
    // 0.666 = 653.35 and 134 * 0.666 = 89.24, each cut to the whole number below.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (584, 95, 653, 89));
    layout.setBoundsFromKey (child, "negative", 0.5);
    // -7 * 0.5 = -3.5 becomes -4, not -3 as a plain cast to int would give; 2.5 becomes 2.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (-4, 2, 5, 5));

    child.setComponentID ("negative");
    // Without a key argument, the component's own ID is the key.
    layout.setBoundsScaled (child, 1.0);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (-7, 5, 10, 10));

    layout.setBoundsRelative (child, "half");
    // Fractions of the parent's size, 200 by 100: x = 0.25 * 200, y = 0.5 * 100, width = 0.5 *
    // 200, height = 0.25 * 100.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (50, 50, 100, 25));

    // Without a parent there is nothing to be relative to.
    loose.setBounds (1, 2, 3, 4);
    layout.setBoundsRelative (loose, "half");
    EXPECT_EQ (loose.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    // An absent key places the component from the fallback (0, 0, 100, 100).
    layout.setBoundsScaled (child, "absent", 0.5);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 0, 50, 50));
}

TEST (LayoutStore, OneSharedStorePerProcess)
{
    TempFolder temp;
    const auto skin = temp.write ("layout.data", "ColourWhite colour 1 2 3 255\n");

    {
        // The enclosing braces matter: both pointers must be gone before the check at the end, as
        // the shared object lives until its last holder is destroyed.
        juce::SharedResourcePointer<Store> first;
        juce::SharedResourcePointer<Store> second;
        EXPECT_EQ (&first.get(), &second.get());

        first->loadFromFile (skin);
        EXPECT_EQ (second->getColour ("ColourWhite").getARGB(), 0xFF010203u);

        // Loads through the other pointer, then reads through the first: the text is added and the
        // colour from the file stays.
        second->loadFromText ("macro_gap value 170\n");
        EXPECT_FLOAT_EQ (first->getValue ("macro_gap", noValue), 170.0f);
        EXPECT_EQ (first->getColour ("ColourWhite").getARGB(), 0xFF010203u);
    }

    // The last holder took the store with it; the next one starts empty.
    juce::SharedResourcePointer<Store> later;
    EXPECT_EQ (later->getLayoutHelper().getNumKeys(), 0);
}

//==============================================================================
// The embedded default skin layout.

namespace
{
// Each kind has a type of its own so that the variant records the kind as well as the numbers. Pos
// and Rgba both hold four ints and could not be told apart otherwise.
struct Pos { int x, y, w, h; };
struct Rgba { int r, g, b, a; };
struct Ratio { double x, y, w, h; };
struct Num { double v; };
struct Flag { bool on; };

using Expected = std::variant<Pos, Rgba, Ratio, Num, Flag>;

// These makers return the variant, so that each table row below reads much like its line in the
// layout file.
Expected pos (int x, int y, int w, int h) { return Pos { x, y, w, h }; }
Expected colour (int r, int g, int b, int a) { return Rgba { r, g, b, a }; }
Expected ratio (double x, double y, double w, double h) { return Ratio { x, y, w, h }; }
Expected value (double v) { return Num { v }; }
Expected flag (bool on) { return Flag { on }; }

struct DefaultEntry
{
    const char* key;
    Expected expected;
};

// Every key that any part of the product reads, with its kind and value, plus the two
// that only the skin format lists (auto_vexmore_bg_position, ColourBackground).
const DefaultEntry defaultLayout[] = {
    { "add_samples_position", pos (50, 50, 100, 100) },
    { "arp_position", pos (360, 275, 190, 0) },
    { "auto_vexmore_bg_position", pos (630, 455, 330, 60) },
    { "auto_vexmore_label_position", pos (640, 465, 100, 100) },
    { "delay_send_label_position", pos (70, 1330, 69, 1510) },
    { "delay_send_position", pos (8, 680, 31, 785) },
    { "filter_amount_cutoff_res_offset", pos (17, -7, 23, 31) },
    { "filter_attack_hold_decay_offset", pos (21, -5, 25, 22) },
    { "filter_cutoff_res_label_position", pos (1749, 680, 1706, 910) },
    { "filter_cutoff_res_position", pos (905, 410, 865, 512) },
    { "filter_drive_label_position", pos (1855, 910, 0, 0) },
    { "filter_drive_mode_position", pos (945, 512, 860, 304) },
    { "filter_env_source_amount_position", pos (854, 564, 895, 586) },
    { "filter_fixed_free_label_offset", pos (233, 296, 328, 25) },
    { "filter_offset_label_position", pos (85, 670, 1150, 500) },
    { "filter_offset_range_position", pos (92, 430, 515, 0) },
    { "filter_sus_rel_type_offset", pos (17, 16, -2, 54) },
    { "filter_type_follow_offset", pos (-75, 15, 34, 46) },
    { "flux_label_offset", pos (17, -15, 0, 0) },
    { "insert_effect_position", pos (629, 316, 350, 44) },
    { "insert_label_position", pos (574, 329, 100, 100) },
    { "length_cross_label_offset", pos (7, -15, 4, -15) },
    { "length_playmode_label_offset", pos (13, -15, 10, -15) },
    { "lfo_offset_position", pos (0, 0, 0, 0) },
    { "lfo_position", pos (200, 330, 100, 100) },
    { "LFOAmountSpeedLabelPos", pos (66, 150, 162, 182) },
    { "LFOAmountSpeedPos", pos (90, 110, 180, 142) },
    { "LFOHzLabelPos", pos (141, 170, 205, 0) },
    { "LFOIconsPos", pos (400, 210, 25, 100) },
    { "LFOOffsetMarkerLabelPos", pos (232, 203, 293, 0) },
    { "LFOOffsetPos", pos (233, 136, 0, 0) },
    { "LFOPercentLabelPos", pos (51, 138, 109, 0) },
    { "LFOResetSyncPos", pos (420, 68, 166, 65) },
    { "LFOShapeIconsLinePos", pos (411, 204, 193, 0) },
    { "LFOShapeNamePos", pos (340, 211, 0, 0) },
    { "LFOShapeSlewPos", pos (403, 175, 322, 71) },
    { "LFOSlewMarkerLabelPos", pos (329, 138, 382, 100) },
    { "LFOSlewOffsetLabelPos", pos (331, 61, 256, 215) },
    { "LFOSlewOffsetMarkersPos", pos (361, 111, 273, 176) },
    { "LFOSpeedAmountMarkersPos", pos (90, 109, 180, 142) },
    { "LFOSyncPhaseLabelPos", pos (202, 66, 458, 69) },
    { "LFOUniPolarLabelPos", pos (459, 100, 100, 100) },
    { "LFOUniPolarPos", pos (420, 100, 33, 20) },
    { "LFOVisualiserPos", pos (88, 50, 187, 8) },
    { "list_position", pos (123, 620, 25, 0) },
    { "loop_enable_position", pos (-113, 17, 35, 23) },
    { "macro_labels_position", pos (0, -11, 0, 0) },
    { "macro_offset", pos (228, -1, 100, 100) },
    { "macro_position", pos (319, 100, 393, 62) },
    { "master_position", pos (877, 143, 981, 134) },
    { "noteon_label_position", pos (214, 250, 60, 0) },
    { "noteon_rules_position", pos (85, 150, -70, 160) },
    { "options_menu_position", pos (7, 7, 727, 51) },
    { "pitch_attack_hold_offset", pos (23, -5, 27, 22) },
    { "pitch_fixed_free_label_offset", pos (-55, -10, 33, 18) },
    { "pitch_pitch_label_offset", pos (21, -18, 125, -19) },
    { "pitch_sus_rel_type_amount_offset", pos (19, 16, 27, 19) },
    { "preset_position", pos (265, 10, 100, 100) },
    { "preview_step_position", pos (10, 195, -30, 10) },
    { "range_lines_position", pos (151, 1045, 35, 0) },
    { "reverb_send_label_position", pos (65, 1645, 69, 1830) },
    { "reverb_send_position", pos (8, 838, 31, 942) },
    { "speed_follow_rule_label_offset", pos (-9, 15, -9, 15) },
    { "timing_auto_position", pos (726, 175, 435, 230) },
    { "tune_control_position", pos (-10, 0, 65, 30) },
    { "tune_loop_label_offset", pos (20, -15, -40, 2) },
    { "undo_button_position", pos (697, 123, 0, 0) },
    { "safety_limiter_position", pos (960, 230, 30, 20) },
    { "safety_limiter_knobs_position", pos (850, 267, 80, 50) },
    { "safety_limiter_label_position", pos (1700, 440, 1750, 518) },
    { "safety_limiter_light_position", pos (962, 209, 44, 100) },
    { "sample_gain", pos (883, 229, 16, -14) },
    { "bpm_position", pos (514, 315, 38, 23) },
    { "bpm_control_offset", pos (-15, 24, 100, 100) },
    { "bpm_label", pos (518, 293, 100, 100) },
    { "OpenFactoryLocation", pos (60, 40, 250, 35) },
    { "DownloadContent", pos (60, 120, 250, 35) },
    { "DownloadProgress", pos (0, 103, 370, 70) },
    { "VertLFOVisualiserPos", pos (0, 60, 6, 175) },
    { "plate_select_position", pos (10, 967, 80, 24) },
    { "ColourAddMod", colour (0, 0, 0, 255) },
    { "ColourAddSamples", colour (50, 50, 50, 255) },
    { "ColourAddSamplesOver", colour (75, 75, 75, 255) },
    { "ColourBackground", colour (34, 34, 34, 255) },
    { "ColourBlack", colour (0, 0, 0, 255) },
    { "ColourDelayButtonBG", colour (35, 35, 70, 60) },
    { "ColourDelayButtonBG_active", colour (55, 55, 120, 255) },
    { "ColourDelayButtonBG_hover", colour (40, 40, 85, 60) },
    { "ColourFilterButtonBG", colour (60, 30, 30, 60) },
    { "ColourFilterButtonBG_active", colour (130, 70, 70, 255) },
    { "ColourFilterButtonBG_hover", colour (80, 40, 40, 60) },
    { "ColourLFOBackground", colour (15, 15, 15, 255) },
    { "ColourMatrixBackground", colour (40, 40, 40, 180) },
    { "ColourNoneButtonBG", colour (35, 35, 35, 60) },
    { "ColourNoneButtonBG_active", colour (95, 95, 95, 255) },
    { "ColourNoneButtonBG_hover", colour (42, 42, 42, 60) },
    { "ColourPhaserButtonBG", colour (65, 65, 25, 60) },
    { "ColourPhaserButtonBG_active", colour (130, 130, 45, 255) },
    { "ColourPhaserButtonBG_hover", colour (80, 80, 30, 60) },
    { "ColourReverbButtonBG", colour (30, 80, 30, 60) },
    { "ColourReverbButtonBG_active", colour (55, 120, 55, 255) },
    { "ColourReverbButtonBG_hover", colour (40, 90, 40, 60) },
    { "ColourRowBlue", colour (51, 76, 91, 255) },
    { "ColourRowDefault", colour (34, 34, 34, 255) },
    { "ColourRowGreen", colour (60, 110, 33, 255) },
    { "ColourRowIndigo", colour (62, 33, 110, 255) },
    { "ColourRowOrange", colour (118, 57, 25, 255) },
    { "ColourRowRed", colour (100, 29, 22, 255) },
    { "ColourRowViolet", colour (108, 35, 70, 255) },
    { "ColourRowWhite", colour (71, 71, 71, 255) },
    { "ColourRowYellow", colour (113, 98, 30, 255) },
    { "ColourSampleMarker", colour (255, 255, 255, 255) },
    { "ColourSelectedTable", colour (255, 255, 255, 171) },
    { "ColourTableBG", colour (42, 42, 42, 255) },
    { "ColourUILines", colour (130, 130, 130, 255) },
    { "ColourWaveform", colour (160, 160, 160, 255) },
    { "ColourWaveformBG", colour (25, 25, 22, 255) },
    { "ColourWaveformSrollerbar", colour (100, 100, 100, 170) },
    { "ColourWhite", colour (255, 255, 255, 255) },
    { "ColourWhiteHover", colour (190, 190, 191, 255) },
    { "LFOLabelsColour", colour (255, 255, 255, 255) },
    { "LFOLinesColour", colour (160, 160, 160, 255) },
    { "LFOVisualisationNegCol", colour (160, 0, 0, 255) },
    { "LFOVisualisationPosCol", colour (75, 151, 0, 255) },
    { "ColourWaveformOverlay", colour (252, 156, 50, 132) },
    { "ColourWaveformPlayhead", colour (95, 255, 72, 255) },
    { "ColourWaveformPlayheadOther", colour (239, 223, 71, 56) },
    { "ColourBitCrushButtonBG", colour (238, 0, 137, 30) },
    { "ColourBitCrushButtonBG_hover", colour (242, 0, 139, 59) },
    { "ColourBitCrushButtonBG_active", colour (246, 0, 139, 130) },
    { "WaveformGrid", colour (255, 255, 255, 255) },
    { "ReverbPlateSelectorBackgroundColour", colour (16, 16, 16, 161) },
    { "ReverbPlateSelectorBorderColour", colour (201, 203, 201, 255) },
    { "ReverbPlateSelectorTextColour", colour (255, 255, 255, 255) },
    { "editor_top_position", value (222) },
    { "indicator_bg_alpha", value (0.5) },
    { "LFOKnobSize", value (80) },
    { "LFOLabelSize", value (12) },
    { "LFOMarkersSize", value (32) },
    { "LFOShapeWidth", value (139) },
    { "LFOSwitchHeight", value (20) },
    { "LFOSwitchWidth", value (33) },
    { "macro_gap", value (170) },
    { "LFOVisualiserSpacing", value (8) },
    { "LFOSync16thDottedLabelPos", ratio (117, 23, 18, 23) },
    { "LFOSync2BarTripletLabelPos", ratio (127.4, 36.4, 25.2, 40.3) },
    { "LightKnobs", flag (false) },
};

juce::String embeddedLayout()
{
    // The size is passed so that exactly the embedded bytes are read, without looking for a
    // terminating zero.
    return juce::String::fromUTF8 (BinaryData::layout_data, BinaryData::layout_dataSize);
}

void expectEntry (const LayoutHelper& layout, const DefaultEntry& entry)
{
    const juce::String key (entry.key);
    SCOPED_TRACE (entry.key);

    // Exactly one branch runs, since get_if gives null for the kinds not held. A getter reads only
    // its own kind, so an entry stored under the wrong kind comes back as the fallback and fails,
    // except for a switch that is off.
    if (auto* p = std::get_if<Pos> (&entry.expected))
    {
        EXPECT_EQ (layout.getPosition (key, noPosition), juce::Rectangle<int> (p->x, p->y, p->w, p->h));
    }
    else if (auto* c = std::get_if<Rgba> (&entry.expected))
    {
        const auto colour = layout.getColour (key);
        EXPECT_EQ (colour.getRed(), c->r);
        EXPECT_EQ (colour.getGreen(), c->g);
        EXPECT_EQ (colour.getBlue(), c->b);
        EXPECT_EQ (colour.getAlpha(), c->a);
    }
    else if (auto* r = std::get_if<Ratio> (&entry.expected))
    {
        EXPECT_EQ (layout.getRatio (key, noRatio), juce::Rectangle<double> (r->x, r->y, r->w, r->h));
    }
    else if (auto* v = std::get_if<Num> (&entry.expected))
    {
        // Reads both the double and the float version of getValue, each with a fallback of its own
        // type.
        EXPECT_DOUBLE_EQ (layout.getValue (key, -999.0), v->v);
        EXPECT_FLOAT_EQ (layout.getValue (key, noValue), (float) v->v);
    }
    else if (auto* f = std::get_if<Flag> (&entry.expected))
    {
        EXPECT_EQ (layout.getSwitch (key), f->on);
    }
}
} // namespace

TEST (DefaultLayout, AnswersEveryKeyTheProductReads)
{
    const Parsed layout (embeddedLayout());

    for (const auto& entry : defaultLayout)
        expectEntry (layout, entry);

    // The loop finds missing or changed keys; this count finds extra ones. A key added to the
    // layout file therefore needs a row in the table too.
    EXPECT_EQ (layout.getNumKeys(), (int) std::size (defaultLayout));
}

TEST (DefaultLayout, SwitchKeyIsASwitch)
{
    // Off and absent read alike; turning it on in a copy shows the entry is there and is a switch.
    auto text = embeddedLayout().replace ("LightKnobs switch off", "LightKnobs switch on");
    // If the replaced line were not in the text, the replacement would change nothing and this
    // would read false.
    EXPECT_TRUE (Parsed (text).getSwitch ("LightKnobs"));
}

TEST (DefaultLayout, FileFormat)
{
    const auto text = embeddedLayout();

    // The embedded copy is the repository file, byte for byte.
    const juce::File source (VEXMORE_SOURCE_DIR "/resources/BinaryData/layout.data");
    juce::MemoryBlock onDisk;
    // Needs the source tree at the path built into the test, and stops here without it, as there
    // would be nothing to compare.
    ASSERT_TRUE (source.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, juce::MemoryBlock (BinaryData::layout_data, (size_t) BinaryData::layout_dataSize));

    // Plain ASCII, every line (the last too) ending in CR LF, no blank lines.
    for (int i = 0; i < BinaryData::layout_dataSize; ++i)
        ASSERT_LT ((unsigned char) BinaryData::layout_data[i], 128u) << "byte " << i;

    ASSERT_TRUE (text.endsWith ("\r\n"));
    // Dropping one character removes only the final line feed, so no empty line follows it, while
    // the carriage return before it stays for the check in the loop.
    const auto lines = juce::StringArray::fromTokens (text.dropLastCharacters (1), "\n", "");
    int positions = 0, colours = 0, values = 0, ratios = 0, switches = 0;

    for (const auto& line : lines)
    {
        ASSERT_TRUE (line.endsWith ("\r")) << line;
        const auto tokens = juce::StringArray::fromTokens (line.trimCharactersAtEnd ("\r"), " ", "");
        // A blank line would arrive as a lone carriage return, give too few words and stop here. A
        // doubled space is not caught by this check.
        ASSERT_GE (tokens.size(), 3) << line;

        const auto& kind = tokens[1];
        positions += kind == "pos" ? 1 : 0;
        colours += kind == "colour" ? 1 : 0;
        values += kind == "value" ? 1 : 0;
        ratios += kind == "ratio" ? 1 : 0;
        switches += kind == "switch" ? 1 : 0;
    }

    // One key, undo_button_position, stands twice; all others once.
    EXPECT_EQ (lines.size(), (int) std::size (defaultLayout) + 1);
    // One more than the pos rows in the table, because of the repeated key. The five counts add up
    // to 148, the number of lines, so no line is of a sixth kind.
    EXPECT_EQ (positions, 81);
    EXPECT_EQ (colours, 54);
    EXPECT_EQ (values, 10);
    EXPECT_EQ (ratios, 2);
    EXPECT_EQ (switches, 1);

    // A missing line gives -1. The order matters as much as the presence: the later line wins, and
    // the table expects 697 123 0 0.
    const auto firstUndo = text.indexOf ("undo_button_position pos 0 0 100 100\r\n");
    const auto secondUndo = text.indexOf ("undo_button_position pos 697 123 0 0\r\n");
    EXPECT_GE (firstUndo, 0);
    EXPECT_GT (secondUndo, firstUndo);
}

TEST (DefaultLayout, ReadThroughTheProcessWideStore)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::SharedResourcePointer<Store> store;

    // As at start-up without a skin: the missing file empties the store, then the embedded text fills it.
    store->loadFromFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".local/QuorlaneWorks/vexmore/Skins/Default/layout.data"));
    // Swapping these two loads would leave the store empty, because a file load clears it even
    // when the file is missing.
    store->loadFromText (embeddedLayout());

    EXPECT_EQ (store->getPosition ("undo_button_position", noPosition), juce::Rectangle<int> (697, 123, 0, 0));
    // The alpha is well below 255, so this shows the fourth number is really read and not replaced
    // by an opaque default.
    EXPECT_EQ (store->getColour ("ColourWaveformPlayheadOther").getAlpha(), 56);
    EXPECT_FALSE (store->getSwitch ("LightKnobs"));
    EXPECT_FLOAT_EQ (store->getValue ("indicator_bg_alpha", 1.0f), 0.5f);
    // Ratios are not confined to 0 to 1: these numbers come back unchanged.
    EXPECT_EQ (store->getRatio ("LFOSync2BarTripletLabelPos", noRatio), juce::Rectangle<double> (127.4, 36.4, 25.2, 40.3));

    juce::Component button;
    store->setBoundsFromKey (button, "DownloadContent", 0.5);
    // Half of 60 120 250 35. The height, 17.5, is rounded down to 17.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (30, 60, 125, 17));

    // Row colours the Controller asks for.
    EXPECT_EQ (store->getColour ("ColourRowDefault").getARGB(), 0xFF222222u);
    // 108, 35 and 70 are 6C, 23 and 46 in hexadecimal, behind the full alpha FF.
    EXPECT_EQ (store->getColour ("ColourRowViolet").getARGB(), 0xFF6C2346u);
}
