// The modulation matrix on a real processor: the destination catalogue the
// rows offer, a route's controls and value texts, the menus and what their
// choices store, gestures that outlive a rebuild of the rows, the empty-table
// hint and background menu, a route added in the table heard in a render, and
// pictures of the table at the three UI scales.

#include "engine/SampleCache.h"
#include "model/ModulationState.h"
#include "qlw/laf/SharedLookAndFeel.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/modulation/DestinationCatalogue.h"
#include "ui/modulation/ModMatrixEdit.h"
#include "ui/modulation/ModMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Nothing reads this variable; the call that initialises it is the point, and it runs during
// static initialisation, before a test body starts.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::DestinationCatalogue;
using vxm::ModMatrixEdit;
using vxm::ModMatrixRow;

// Source numbers and menu ids.
constexpr int lfo1 = 1, macro2 = 7, velocity = 10, pitchBend = 12;
// The source menu's ids are the source number plus 100, so LFO 1 is 101 and Macro 2 is 107. Menu
// result 0 stays free for a dismissed menu. Source 0, meaning none, has no item of its own: 100 +
// 0 is the id of Remove in that menu.
constexpr int sourceItem (int source) { return 100 + source; }
// Here the offset leaves 100 for destination 0, "None", which is a real choice. The same id
// therefore means Remove in the source menu and "None" in this one, so an id must go to the
// handler of its own menu.
constexpr int destinationItem (int destination) { return 100 + destination; }
constexpr int removeItem = 100;

/** The controls a row offers, written the way the catalogue table lists them. */
juce::String describeControls (const DestinationCatalogue::Controls& c)
{
    using List = vxm::Modulation::StepList;
    // The parts are collected in a fixed order, ranges first, then the step list, then depth,
    // because the result is compared as one string. Destination 2 gives "pitch range, step (pitch
    // list), depth".
    juce::StringArray parts;

    if (c.pitchRange)
        parts.add ("pitch range");
    if (c.startOffsetRange)
        parts.add ("start-offset range");

    // There is no default branch, so a compiler can warn when a new kind of step list is added
    // without a text here.
    switch (c.stepList)
    {
        case List::pitch:     parts.add ("step (pitch list)"); break;
        case List::amplitude: parts.add ("step (amplitude list)"); break;
        case List::filter:    parts.add ("step (filter list)"); break;
        case List::effect:    parts.add ("step (effect list)"); break;
        case List::sample:    parts.add ("step (sample list)"); break;
        case List::none:      break;
    }

    if (c.depth)
        parts.add ("depth");

    // An empty list becomes the word "none", so a destination without controls still has a visible
    // value to compare.
    return parts.isEmpty() ? "none" : parts.joinIntoString (", ");
}

/** The path of the item with this id in the menu, submenus joined with " > "; empty when absent. */
juce::String pathInMenu (const juce::PopupMenu& menu, int itemId, const juce::String& prefix = {})
{
    // The iterator stays on one level, as it is not asked to search submenus. The function calls
    // itself for those instead, which lets it carry the path walked so far.
    juce::PopupMenu::MenuItemIterator items (menu);

    while (items.next())
    {
        const auto& item = items.getItem();
        const auto path = prefix.isEmpty() ? item.text : prefix + " > " + item.text;

        if (item.subMenu != nullptr)
        {
            // An empty result means the id is not in this submenu, so the loop goes on to the next
            // item. For id 119 the walk passes through "Amp. Envelope" and "Global" and comes back
            // with "Amp. Envelope > Global > Attack".
            if (auto found = pathInMenu (*item.subMenu, itemId, path); found.isNotEmpty())
                return found;
        }
        else if (item.itemID == itemId)
        {
            return path;
        }
    }

    return {};
}

// Lists the ids of the ticked items in menu order, submenus included. Comparing the result with a
// one-element array proves two things at once: the expected item is ticked, and no other one is.
juce::Array<int> tickedIds (const juce::PopupMenu& menu)
{
    juce::Array<int> ids;
    juce::PopupMenu::MenuItemIterator items (menu, true);

    while (items.next())
        if (items.getItem().isTicked)
            ids.add (items.getItem().itemID);

    return ids;
}

// The snapshot is taken at scale 1, so a pixel in the image has the same coordinates as the point
// in the component. The tests that read single pixels depend on this.
juce::Image paintAlone (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Types text into the box the way a musician does: open, type, Return. */
void typeInto (qlw::ScrubbableInput& input, const juce::String& text)
{
    // The entry has to be open before text goes in. The text is set without a notification and the
    // Return handler is then called directly, so the value is committed in one place and no real
    // key event or keyboard focus is needed.
    input.openTextEntry();
    input.getTextEntry().setText (text, false);
    input.getTextEntry().onReturnKey();
}

//==============================================================================
TEST (DestinationCatalogueTable, EveryIdHasItsTextMenuPlaceAndControls)
{
    // The texts are plain literals, compared by content with the strings the catalogue returns.
    // Path levels are joined with " > ", the same separator pathInMenu uses, so one expected
    // string serves both path checks.
    struct Case
    {
        int id;
        const char* text;
        const char* path;
        const char* controls;
    };

    const Case cases[] {
        { 0, "None", "None", "none" },
        { 1, "Global pitch", "Pitch > Global", "pitch range, depth" },
        { 2, "Step pitch", "Pitch > Step", "pitch range, step (pitch list), depth" },
        { 3, "Global pan", "Pan > Global", "depth" },
        { 4, "Step pan", "Pan > Step", "step (amplitude list), depth" },
        { 5, "Lane cutoff", "Filter > Lane Cutoff", "depth" },
        { 6, "Step cutoff", "Filter > Step Cutoff", "step (filter list), depth" },
        { 7, "Lane res.", "Filter > Lane Resonance", "depth" },
        { 8, "Step res.", "Filter > Step Resonance", "step (filter list), depth" },
        { 9, "Global delay", "Delay > Global Send", "depth" },
        { 10, "Step delay", "Delay > Step Send", "step (effect list), depth" },
        { 11, "Delay time", "Delay > Time", "depth" },
        { 12, "Delay feed.", "Delay > Feedback", "depth" },
        { 13, "Global reverb", "Reverb > Global Send", "depth" },
        { 14, "Step reverb", "Reverb > Step Send", "step (effect list), depth" },
        { 15, "Reverb size", "Reverb > Size", "depth" },
        { 16, "Reverb damp.", "Reverb > Damping", "depth" },
        { 17, "Reverb width", "Reverb > Width", "depth" },
        { 18, "Reverb freeze", "Reverb > Freeze", "depth" },
        { 19, "Amp.Att. Global", "Amp. Envelope > Global > Attack", "depth" },
        { 20, "Amp.Hld. Global", "Amp. Envelope > Global > Hold", "depth" },
        { 21, "Amp.Dcy. Global", "Amp. Envelope > Global > Decay", "depth" },
        { 22, "Amp.Sus. Global", "Amp. Envelope > Global > Sustain", "depth" },
        { 23, "Amp.Rel. Global", "Amp. Envelope > Global > Release", "depth" },
        { 24, "Amp.Att. Step", "Amp. Envelope > Step > Attack", "step (amplitude list), depth" },
        { 25, "Amp.Hld. Step", "Amp. Envelope > Step > Hold", "step (amplitude list), depth" },
        { 26, "Amp.Dcy. Step", "Amp. Envelope > Step > Decay", "step (amplitude list), depth" },
        { 27, "Amp.Sus. Step", "Amp. Envelope > Step > Sustain", "step (amplitude list), depth" },
        { 28, "Amp.Rel. Step", "Amp. Envelope > Step > Release", "step (amplitude list), depth" },
        { 29, "Pitch.Att. Global", "Pitch > Envelope > Global > Attack", "depth" },
        { 30, "Pitch.Hld Global", "Pitch > Envelope > Global > Hold", "depth" },
        { 31, "Pitch.Dcy Global", "Pitch > Envelope > Global > Decay", "depth" },
        { 32, "Pitch.Sus Global", "Pitch > Envelope > Global > Sustain", "depth" },
        { 33, "Pitch.Rel Global", "Pitch > Envelope > Global > Release", "depth" },
        { 34, "Pitch.Att Step", "Pitch > Envelope > Step > Attack", "step (pitch list), depth" },
        { 35, "Pitch.Hld Step", "Pitch > Envelope > Step > Hold", "step (pitch list), depth" },
        { 36, "Pitch.Dcy Step", "Pitch > Envelope > Step > Decay", "step (pitch list), depth" },
        { 37, "Pitch.Sus Step", "Pitch > Envelope > Step > Sustain", "step (pitch list), depth" },
        { 38, "Pitch.Rel Step", "Pitch > Envelope > Step > Release", "step (pitch list), depth" },
        { 39, "Filt.Att Global", "Filter > Envelope > Global > Attack", "depth" },
        { 40, "Filt.Hld Global", "Filter > Envelope > Global > Hold", "depth" },
        { 41, "Filt.Dcy Global", "Filter > Envelope > Global > Decay", "depth" },
        { 42, "Filt.Sus Global", "Filter > Envelope > Global > Sustain", "depth" },
        { 43, "Filt.Rel Global", "Filter > Envelope > Global > Release", "depth" },
        { 44, "Filt.Att Step", "Filter > Envelope > Step > Attack", "step (filter list), depth" },
        { 45, "Filt.Hld Step", "Filter > Envelope > Step > Hold", "step (filter list), depth" },
        { 46, "Filt.Dcy Step", "Filter > Envelope > Step > Decay", "step (filter list), depth" },
        { 47, "Filt.Sus Step", "Filter > Envelope > Step > Sustain", "step (filter list), depth" },
        { 48, "Filt.Rel Step", "Filter > Envelope > Step > Release", "step (filter list), depth" },
        { 49, "Speed Global", "Sample > Global > Speed", "depth" },
        { 50, "Loop Len. Global", "Sample > Global > Loop Length", "depth" },
        { 51, "Crossfade Global", "Sample > Global > Cross Fade", "depth" },
        { 52, "Flux Global", "Sample > Global > Flux", "depth" },
        { 53, "Speed Step", "Sample > Step > Speed", "step (sample list), depth" },
        { 54, "Loop Len. Step", "Sample > Step > Loop Length", "step (sample list), depth" },
        { 55, "Crossfade Step", "Sample > Step > Cross Fade", "step (sample list), depth" },
        { 56, "Flux Step", "Sample > Step > Flux", "step (sample list), depth" },
        { 57, "LFO 1 Speed", "LFOs > LFO 1 > Speed", "depth" },
        { 58, "LFO 1 Amount", "LFOs > LFO 1 > Amount", "depth" },
        { 59, "LFO 1 Slew", "LFOs > LFO 1 > Slew", "depth" },
        { 60, "LFO 2 Speed", "LFOs > LFO 2 > Speed", "depth" },
        { 61, "LFO 2 Amount", "LFOs > LFO 2 > Amount", "depth" },
        { 62, "LFO 2 Slew", "LFOs > LFO 2 > Slew", "depth" },
        { 63, "LFO 3 Speed", "LFOs > LFO 3 > Speed", "depth" },
        { 64, "LFO 3 Amount", "LFOs > LFO 3 > Amount", "depth" },
        { 65, "LFO 3 Slew", "LFOs > LFO 3 > Slew", "depth" },
        { 66, "LFO 4 Speed", "LFOs > LFO 4 > Speed", "depth" },
        { 67, "LFO 4 Amount", "LFOs > LFO 4 > Amount", "depth" },
        { 68, "LFO 4 Slew", "LFOs > LFO 4 > Slew", "depth" },
        { 69, "LFO 5 Speed", "LFOs > LFO 5 > Speed", "depth" },
        { 70, "LFO 5 Amount", "LFOs > LFO 5 > Amount", "depth" },
        { 71, "LFO 5 Slew", "LFOs > LFO 5 > Slew", "depth" },
        { 72, "Start Off. Global", "Sample > Global > Start offset", "start-offset range, depth" },
        { 73, "Start Offset Step", "Sample > Step > Start offset", "start-offset range, step (sample list), depth" },
        { 74, "Global Filter", "Filter > Global Filter > Cutoff", "depth" },
        { 75, "Global Res.", "Filter > Global Filter > Resonance", "depth" },
        { 76, "Global Drive", "Filter > Global Filter > Drive", "depth" },
        { 77, "Global Env. Amt.", "Filter > Global Filter > Env. Amount", "depth" },
        { 78, "Filter Ins. Freq.", "Insert Effects > Step Filter Cutoff", "step (sample list), depth" },
        { 79, "Phase Ins. Pos.", "Insert Effects > Step Phaser Position", "step (sample list), depth" },
        { 80, "Reverb Ins. Size", "Insert Effects > Step Reverb Size", "step (sample list), depth" },
        { 81, "Delay Ins. Time", "Insert Effects > Step Delay Time", "step (sample list), depth" },
        { 82, "GlblFltr Ins. Fr.", "Insert Effects > Filter Cutoff", "depth" },
        { 83, "GlblPhs Ins. Pos.", "Insert Effects > Phaser Position", "depth" },
        { 84, "GlblRev Ins. Sz.", "Insert Effects > Reverb Size", "depth" },
        { 85, "GlblDel Ins. Tm.", "Insert Effects > Delay Time", "depth" },
        { 86, "Crush Freq", "Insert Effects > Step BitCrush Freq", "step (sample list), depth" },
        { 87, "GblbCrush Freq", "Insert Effects > BitCrush Freq", "depth" },
        { 88, "Free Time Step", "Sample > Step > Free Time", "step (sample list), depth" },
        { 89, "Free Time Global", "Sample > Global > Free Time", "depth" },
        { 90, "Plate Send Step", "Plate > Step send", "step (effect list), depth" },
        { 91, "Plate Send Glbl", "Plate > Global send", "depth" },
    };

    // The loop below checks just the rows that are listed. This count notices a line that was
    // dropped from the table or added to it: ids 0 to 91 make 92.
    ASSERT_EQ (std::size (cases), 92u);
    // No destination has the id -1, so this is the menu without a current choice.
    const auto menu = DestinationCatalogue::buildMenu (-1);
    EXPECT_TRUE (everyItemCanBeChosen (menu));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (DestinationCatalogue::getText (c.id), c.text);
        EXPECT_EQ (DestinationCatalogue::getMenuPath (c.id).joinIntoString (" > "), c.path);
        // The catalogue's own path and the menu built from it are checked separately. An item
        // placed in the wrong submenu would pass the line above and fail here.
        EXPECT_EQ (pathInMenu (menu, destinationItem (c.id)), c.path) << "where the menu really holds it";
        EXPECT_EQ (describeControls (DestinationCatalogue::getControls (c.id)), c.controls);
    }

    // One id below the range, the first one past its end and one far beyond. They must give an
    // empty text and no controls, so a caller can ask about an id the catalogue does not know.
    for (const int unknown : { -1, 92, 500 })
    {
        EXPECT_EQ (DestinationCatalogue::getText (unknown), "");
        EXPECT_EQ (describeControls (DestinationCatalogue::getControls (unknown)), "none");
    }
}

// Order and ticks are checked apart from the big table, which finds an item wherever it stands in
// its submenu and would not notice two entries changing places.
TEST (DestinationCatalogueTable, TheMenuKeepsItsOrderAndTicksOnlyTheCurrentId)
{
    // The named constant is used here and the bare number 78 in the expectation, which ties the
    // two together. The tick sits inside a submenu, so tickedIds has to search below the top level
    // to find it.
    const auto menu = DestinationCatalogue::buildMenu (vxm::Modulation::filterInsertFreqStep);
    // In these lists a trailing ">" marks an entry that opens a submenu. The order is the menu's
    // own and does not follow the id numbers: Delay starts at id 9 but comes after the LFOs, which
    // start at 57.
    EXPECT_EQ (menuTexts (menu).joinIntoString ("|"),
               "None|Pitch>|Pan>|Amp. Envelope>|Filter>|Sample>|LFOs>|Delay>|Reverb>|Plate>|Insert Effects>");
    EXPECT_EQ (tickedIds (menu), juce::Array<int> { destinationItem (78) }) << "not its global twin, 82";
    EXPECT_EQ (tickedIds (DestinationCatalogue::buildMenu (82)), juce::Array<int> { destinationItem (82) });

    juce::PopupMenu::MenuItemIterator top (menu);
    // Without this flag a renamed or missing Filter submenu would let the loop end with nothing
    // compared, and the test would still pass.
    bool sawFilter = false;
    while (top.next())
    {
        if (top.getItem().text != "Filter")
            continue;
        sawFilter = true;
        // The submenu's order is independent of the ids as well: the Global Filter group (74 to
        // 77) comes before Lane Cutoff (5), and the envelope is last.
        EXPECT_EQ (menuTexts (*top.getItem().subMenu).joinIntoString ("|"),
                   "Global Filter>|Lane Cutoff|Step Cutoff|Lane Resonance|Step Resonance|Envelope>");
    }
    EXPECT_TRUE (sawFilter);
}

//==============================================================================
class ModulationViewTest : public ShellTest
{
protected:
    // As in the editor: the kit's look, so texts are drawn in the product's typeface.
    qlw::SharedLookAndFeel lookAndFeel;

    // This is the live state of the fixture's controller, not a copy. Writes through it reach the
    // table once pending messages have run.
    vxm::ModulationState& routes() { return controller().getModulationState(); }

    // Builds a matrix on the fixture's controller and returns it with its rows in place. Routes
    // are added to those the controller already holds, so a test that calls this more than once
    // must clear them or count from the end.
    std::unique_ptr<ModMatrixEdit> makeMatrix (float scale = 1.0f, int routeCount = 0)
    {
        // The scale comes first, because the matrix and its rows are created and laid out for the
        // scale in force.
        setScale (scale);
        for (int i = 0; i < routeCount; ++i)
            controller().addModulationDestination();

        auto matrix = std::make_unique<ModMatrixEdit> (&controller());
        // The size is given in unscaled units and cut to whole pixels after scaling; a scale of
        // 1.5 would give 840 by 300.
        matrix->setSize ((int) (560 * scale), (int) (200 * scale));
        // The table creates its row components while messages are handled. Without this, rowOf
        // could find nothing right after the matrix is made.
        runPendingMessages();
        return matrix;
    }

    // Gives the component in the table's only tested column, 1, or null when the table has no such
    // row on show. The table owns the component and may rebind it to another route, so callers
    // look it up again after running messages.
    static ModMatrixRow* rowOf (ModMatrixEdit& matrix, int index)
    {
        return dynamic_cast<ModMatrixRow*> (matrix.getTable().getCellComponent (1, index));
    }

    /** Chooses a source and destination through the row's menu handlers and lets the table rebind. */
    ModMatrixRow& route (ModMatrixEdit& matrix, int index, int source, int destination)
    {
        // The source is chosen first because a new row offers nothing but its source prompt.
        // Messages run after each choice so that the row has been rebound before the next step and
        // before the caller sees it.
        auto* row = rowOf (matrix, index);
        // An ASSERT returns without a value, which a function returning a reference cannot do, so
        // this is an EXPECT.
        EXPECT_NE (row, nullptr);
        row->applySourceChoice (sourceItem (source));
        runPendingMessages();
        row->applyDestinationChoice (destinationItem (destination));
        runPendingMessages();
        // The row is looked up again instead of reusing the pointer, so the caller gets the
        // component that shows this index after the rebind.
        return *rowOf (matrix, index);
    }

    // The parent is checked as well as the visible flag. A row keeps its controls as members and
    // adds as children just those its destination needs, so a control that is not in use can still
    // report itself visible.
    static bool shows (const ModMatrixRow& row, const juce::Component& child)
    {
        return child.getParentComponent() == &row && child.isVisible();
    }
};

// A route without a source is the first state a user sees after adding one. The row must hold no
// child controls at all, not merely hidden ones.
TEST_F (ModulationViewTest, ANewRouteShowsOnlyItsSourcePrompt)
{
    auto matrix = makeMatrix (1.0f, 1);
    auto* row = rowOf (*matrix, 0);
    ASSERT_NE (row, nullptr);

    EXPECT_EQ (row->getSourceText(), "<choose source>");
    EXPECT_EQ (row->getNumChildComponents(), 0);

    // Anywhere on a new row opens the source menu, and the pointer says so.
    row->mouseMove (mouseEventAt (*row, { 400.0f, 10.0f }, {}));
    EXPECT_EQ (row->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The right button is tried first, since the left click opens a menu and the count of open
    // menus would no longer start from 0.
    row->mouseUp (mouseEventAt (*row, { 400.0f, 10.0f }, rightButton()));
    EXPECT_EQ (countOpenMenus(), 0) << "only the left button";
    row->mouseUp (mouseEventAt (*row, { 400.0f, 10.0f }, leftButton()));
    EXPECT_EQ (countOpenMenus(), 1);
}

// Follows one route through several sources by way of the row's menu handler, then checks where
// the pointer opens the menu, and ends with a dismissed menu and with Remove.
TEST_F (ModulationViewTest, TheSourceMenuTicksTheRoutesSourceAndItsChoicesAreStored)
{
    // Two routes, so that removing the first one at the end leaves a row behind to count.
    auto matrix = makeMatrix (1.0f, 2);
    EXPECT_TRUE (everyItemCanBeChosen (ModMatrixRow::buildSourceMenu (0)));
    EXPECT_EQ (menuTexts (ModMatrixRow::buildSourceMenu (0)).joinIntoString ("|"),
               "LFO 1|LFO 2|LFO 3|LFO 4|LFO 5|---|Macro 1|Macro 2|Macro 3|Macro 4|---|Velocity|Mod. Wheel|Pitch Bend|---|Remove");
    // Source 0 would work out as id 100, which is Remove. The empty list shows that an unset
    // source does not put a tick on Remove.
    EXPECT_TRUE (tickedIds (ModMatrixRow::buildSourceMenu (0)).isEmpty());

    struct Case
    {
        int source;
        const char* label;
    };
    for (const auto& c : { Case { lfo1, "LFO 1" }, Case { 5, "LFO 5" }, Case { macro2, "Macro 2" }, Case { velocity, "Velocity" },
                           Case { 11, "Mod. Wheel" }, Case { pitchBend, "Pitch Bend" } })
    {
        SCOPED_TRACE (c.label);
        rowOf (*matrix, 0)->applySourceChoice (sourceItem (c.source));
        runPendingMessages();
        // The row is fetched anew after the messages, since storing a source makes the table
        // rebind its rows.
        auto* row = rowOf (*matrix, 0);
        EXPECT_EQ (routes().getSource (0), c.source);
        EXPECT_EQ (row->getSourceText(), c.label);
        // The tick is built from the stored source and not from the value just chosen, so storing
        // and ticking are checked together.
        EXPECT_EQ (tickedIds (ModMatrixRow::buildSourceMenu (routes().getSource (0))), juce::Array<int> { sourceItem (c.source) });
        EXPECT_TRUE (shows (*row, row->getDestinationChoice()));
    }

    // Once a source is chosen only the label's own width opens the menu.
    auto* row = rowOf (*matrix, 0);
    // The label's clickable part is 75 wide at scale 1: x = 70 lies inside it and x = 300 well
    // outside. Before a source was chosen, x = 400 still counted.
    row->mouseMove (mouseEventAt (*row, { 70.0f, 10.0f }, {}));
    EXPECT_EQ (row->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    row->mouseMove (mouseEventAt (*row, { 300.0f, 10.0f }, {}));
    EXPECT_EQ (row->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    row->mouseUp (mouseEventAt (*row, { 300.0f, 10.0f }, leftButton()));
    EXPECT_EQ (countOpenMenus(), 0);

    // JUCE reports 0 for a menu closed without a choice. The last pass of the loop left the pitch
    // bend in place, so that is the value that must remain.
    row->applySourceChoice (0);
    EXPECT_EQ (routes().getSource (0), pitchBend) << "a dismissed menu changes nothing";

    row->applySourceChoice (removeItem);
    // The row's route is gone once this has run, so the checks below ask the state and the table
    // and leave the row pointer alone.
    runPendingMessages();
    EXPECT_EQ (routes().getNumDestinations(), 1);
    EXPECT_EQ (matrix->getTable().getNumRows(), 1);
}

// A step pitch route is used because it needs the most kinds of control among the pitch
// destinations: a step chooser, a range and a depth.
TEST_F (ModulationViewTest, ARouteShowsTheControlsOfItsDestinationLeftToRight)
{
    auto matrix = makeMatrix (1.0f, 1);
    auto& row = route (*matrix, 0, lfo1, vxm::Modulation::stepPitch);

    EXPECT_EQ (row.getDestinationChoice().destination, vxm::Modulation::stepPitch);
    // The dash stands for a route that points at no row of its step list yet. The values after it
    // are what a newly made pitch route starts with: a range of -12 to 12 and full depth.
    EXPECT_EQ (row.getStepChoice().getText(), "Step: -");
    EXPECT_EQ (row.getPitchMinInput().getDisplayedText(), "-12.00");
    EXPECT_EQ (row.getPitchMaxInput().getDisplayedText(), "12.00");
    EXPECT_EQ (row.getDepthInput().getDisplayedText(), "+100.0%");
    EXPECT_FALSE (shows (row, row.getStartMinInput()));

    // The expected order from left to right. The start-offset pair is left out because this
    // destination does not show it, as checked just above.
    const juce::Component* order[] { &row.getDestinationChoice(), &row.getStepChoice(), &row.getPitchMinInput(),
                                     &row.getPitchMaxInput(), &row.getDepthInput() };
    int lastX = 75; // the source label's clickable width
    for (size_t i = 0; i < std::size (order); ++i)
    {
        EXPECT_TRUE (shows (row, *order[i])) << i;
        // Left edges must strictly increase. Starting from the label's width, the first pass also
        // proves that the chooser does not begin within the clickable label.
        EXPECT_GT (order[i]->getX(), lastX) << i;
        lastX = order[i]->getX();
    }

    // With a destination of "None" only the label and the chooser remain.
    row.applyDestinationChoice (destinationItem (0));
    runPendingMessages();
    // The count of one child shows that the step chooser, range and depth were taken out of the
    // row and not just hidden.
    auto* none = rowOf (*matrix, 0);
    EXPECT_EQ (none->getNumChildComponents(), 1);
    EXPECT_TRUE (shows (*none, none->getDestinationChoice()));
}

// A route points at a row of a step list by the row's id, while the menu and the button text speak
// of positions. The test moves and then removes the row to tell the two apart.
TEST_F (ModulationViewTest, TheStepMenuStoresTheRowsIdAndFollowsItWhenRowsMove)
{
    auto matrix = makeMatrix (1.0f, 1);
    auto& amplitude = controller().getAmplitudeListState();
    // Adds just as many rows as are missing, since the list may not start empty. The menu texts
    // below expect three in all.
    while (amplitude.getNumRows() < 3)
        controller().addAmplitudeRow (-1);
    runPendingMessages();

    auto& row = route (*matrix, 0, lfo1, vxm::Modulation::stepPan);
    // Compares addresses: the chooser has to point at the controller's own amplitude list, which
    // is the one a step pan uses.
    ASSERT_EQ (row.getStepChoice().listState, &amplitude);

    const auto menu = ModMatrixRow::buildStepMenu (-1, amplitude);
    EXPECT_EQ (menuTexts (menu).joinIntoString ("|"), "1|2|3");
    EXPECT_TRUE (tickedIds (menu).isEmpty());

    // Step ids are 100 plus the position counted from 0, so 102 is the third row, shown as "3".
    row.applyStepChoice (102, amplitude);
    runPendingMessages();
    // What is stored is the id of the row at position 2, not the number 2. The move below depends
    // on that.
    EXPECT_EQ (routes().getDestinationStep (0), amplitude.getRowId (2));
    EXPECT_EQ (rowOf (*matrix, 0)->getStepChoice().getText(), "Step: 3");
    // The menu takes the position of the current row, so the caller has to turn the stored id into
    // a position first.
    EXPECT_EQ (tickedIds (ModMatrixRow::buildStepMenu (2, amplitude)), juce::Array<int> { 102 });

    // The last row goes to the front. Had the route stored position 2, the text would still read
    // "Step: 3".
    amplitude.moveRow (2, 0);
    runPendingMessages();
    EXPECT_EQ (rowOf (*matrix, 0)->getStepChoice().getText(), "Step: 1") << "it names the row, not the place";

    // After the move, the row the route points at is at position 0, so this removes exactly that
    // one. The text falls back to the dash instead of naming the row that moves up.
    controller().removeAmplitudeRow (0);
    runPendingMessages();
    EXPECT_EQ (rowOf (*matrix, 0)->getStepChoice().getText(), "Step: -") << "its row is gone";
}

// Types into the inputs of one pitch route and checks the stored number and the text shown. Depth
// is typed in percent and stored as a fraction, so -3 becomes -0.03; pitch is stored as typed.
TEST_F (ModulationViewTest, TypedValuesAreLimitedToEachInputsRange)
{
    auto matrix = makeMatrix (1.0f, 1);
    route (*matrix, 0, lfo1, vxm::Modulation::globalPitch);

    using Input = qlw::ScrubbableInput& (ModMatrixRow::*) ();
    using Stored = float (vxm::ModulationState::*) (int) const;
    // Holds pointers to member functions, so one loop can serve several inputs. The input is named
    // by its getter and not by a reference, because the row is looked up again for each case.
    struct Case
    {
        const char* what;
        Input input;
        const char* typed;
        Stored stored;
        float expected;
        const char* shown;
    };
    // The cases run in turn on the same route, so a later one starts from what the earlier ones
    // stored. They show depth stopping at 100%, the lower pitch end kept within -24 to 0, and the
    // upper end stopping at 24.
    const Case cases[] {
        { "depth 150", &ModMatrixRow::getDepthInput, "150", &vxm::ModulationState::getDepth, 1.0f, "+100.0%" },
        { "depth -3", &ModMatrixRow::getDepthInput, "-3", &vxm::ModulationState::getDepth, -0.03f, "-3.0%" },
        { "depth 0", &ModMatrixRow::getDepthInput, "0", &vxm::ModulationState::getDepth, 0.0f, "0.0%" },
        { "pitch min -30", &ModMatrixRow::getPitchMinInput, "-30", &vxm::ModulationState::getRangeMin, -24.0f, "-24.00" },
        { "pitch min 5", &ModMatrixRow::getPitchMinInput, "5", &vxm::ModulationState::getRangeMin, 0.0f, "0.00" },
        { "pitch max 7.5", &ModMatrixRow::getPitchMaxInput, "7.5", &vxm::ModulationState::getRangeMax, 7.5f, "7.50" },
        { "pitch max 99", &ModMatrixRow::getPitchMaxInput, "99", &vxm::ModulationState::getRangeMax, 24.0f, "24.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        typeInto ((rowOf (*matrix, 0)->*c.input)(), c.typed);
        runPendingMessages();
        EXPECT_FLOAT_EQ ((routes().*c.stored) (0), c.expected);
        EXPECT_EQ ((rowOf (*matrix, 0)->*c.input)().getDisplayedText(), c.shown);
    }
}

// The engine plays a start offset over the whole sample region whatever range
// the route stores, so the pair shows that span and takes no edits; the depth
// is heard, so it stays editable.
TEST_F (ModulationViewTest, AStartOffsetRouteShowsTheSpanTheEnginePlays)
{
    // The first route becomes a start offset straight away; the second is a pitch route first, so
    // that it brings a stored range along.
    auto matrix = makeMatrix (1.0f, 2);
    auto& fresh = route (*matrix, 0, lfo1, vxm::Modulation::startOffsetGlobal);
    EXPECT_EQ (fresh.getStartMinInput().getDisplayedText(), "0%");
    EXPECT_EQ (fresh.getStartMaxInput().getDisplayedText(), "100%");
    EXPECT_EQ (fresh.getDepthInput().getDisplayedText(), "0.0%") << "the state drops the depth for a start offset";
    EXPECT_FALSE (fresh.getStartMinInput().isEnabled());
    EXPECT_FALSE (fresh.getStartMaxInput().isEnabled());
    EXPECT_TRUE (fresh.getDepthInput().isEnabled());
    EXPECT_FALSE (shows (fresh, fresh.getPitchMinInput()));
    EXPECT_FALSE (shows (fresh, fresh.getStepChoice()));

    // The mouse, wheel included, passes through the pair to the row.
    for (auto* shownOnly : { &fresh.getStartMinInput(), &fresh.getStartMaxInput() })
    {
        // The centre is taken in the row's coordinates, with the input's scaling included. Getting
        // the row itself back from the lookup means that the input lets the mouse through;
        // otherwise the input or one of its children would be found.
        const auto centre = shownOnly->getBoundsInParent().getCentre();
        EXPECT_EQ (fresh.getComponentAt (centre), &fresh);
    }

    // A pitch route turned into a start offset keeps its stored -12 ... 12,
    // which the engine ignores: the row still shows what plays.
    route (*matrix, 1, lfo1, vxm::Modulation::globalPitch);
    // The same row is given a new destination, and its source is simply chosen again. This is the
    // step version, so a step chooser for the sample list has to appear too.
    auto& converted = route (*matrix, 1, lfo1, vxm::Modulation::startOffsetStep);
    // The range is checked in the state, since the two texts below no longer show what is stored.
    EXPECT_FLOAT_EQ (routes().getRangeMin (1), -12.0f);
    EXPECT_EQ (converted.getStartMinInput().getDisplayedText(), "0%");
    EXPECT_EQ (converted.getStartMaxInput().getDisplayedText(), "100%");
    EXPECT_TRUE (shows (converted, converted.getStepChoice()));
    EXPECT_EQ (converted.getStepChoice().listState, &controller().getSampleListState());
}

// What the pair writes keeps the stored range ordered.
TEST_F (ModulationViewTest, TheStoredStartOffsetRangeStaysOrdered)
{
    // The two ends are kept at least 0.01 apart, except where that would push one outside 0 to 1.
    auto matrix = makeMatrix (1.0f, 1);
    auto& row = route (*matrix, 0, lfo1, vxm::Modulation::startOffsetGlobal);
    auto& startMin = row.getStartMinInput();
    auto& startMax = row.getStartMaxInput();
    // The pair takes no edits in the row, so the values are written straight through setValue. The
    // typed text still goes through the input's own parser, which turns "100" into 1.0.
    const auto write = [] (qlw::ScrubbableInput& input, const char* typed) { input.setValue (input.valueFromText (typed)); };

    write (startMin, "100");
    EXPECT_FLOAT_EQ (routes().getRangeMin (0), 0.99f) << "at most 0.99 while below the end";

    // The other end is changed in the state and no messages run before the next write, so the
    // limit has to follow the stored value without waiting for the row to be rebound.
    routes().setRangeMax (0, 0.5f);
    write (startMin, "100");
    EXPECT_FLOAT_EQ (routes().getRangeMin (0), 0.49f) << "then just below the end";

    write (startMax, "100");
    EXPECT_FLOAT_EQ (routes().getRangeMax (0), 1.0f);
    routes().setRangeMin (0, 0.3f);
    // "10" means 0.1, which lies below the start at 0.3, so it is raised to 0.3 + 0.01 = 0.31.
    write (startMax, "10");
    EXPECT_FLOAT_EQ (routes().getRangeMax (0), 0.31f) << "just above the start";
    // With the start at 1.0, keeping the distance would ask for an end of 1.01. The limit of 1.0
    // wins and the two ends meet.
    routes().setRangeMin (0, 1.0f);
    write (startMax, "50");
    EXPECT_FLOAT_EQ (routes().getRangeMax (0), 1.0f) << "never past the region's end";
    // Here the distance would ask for a start of 0.005 - 0.01 = -0.005, and the limit of 0 wins.
    routes().setRangeMax (0, 0.005f);
    write (startMin, "1");
    EXPECT_FLOAT_EQ (routes().getRangeMin (0), 0.0f) << "never before its start";

    // Percentages are cut, not rounded: 25.9 shows as 25%.
    EXPECT_EQ (ModMatrixRow::wholePercentText (0.259f), "25%");
}

//==============================================================================
// Gestures
TEST_F (ModulationViewTest, EveryEditableInputSuspendsUndoWhileItsMouseIsHeld)
{
    auto matrix = makeMatrix (1.0f, 1);
    auto& pitch = route (*matrix, 0, lfo1, vxm::Modulation::globalPitch);

    // The inputs are tried one after the other, with the flag checked after the press and after
    // the release. One that left undo suspended would fail on its own turn and not spoil the
    // result of the next.
    for (auto* input : { &pitch.getPitchMinInput(), &pitch.getPitchMaxInput(), &pitch.getDepthInput() })
    {
        input->mouseDown (mouseEventAt (*input, { 2.0f, 2.0f }, leftButton()));
        EXPECT_TRUE (controller().getUndo().suspended.load());
        input->mouseUp (mouseEventAt (*input, { 2.0f, 2.0f }, leftButton()));
        EXPECT_FALSE (controller().getUndo().suspended.load());
    }
}

// Writing a depth during a drag causes a rebind of the very row being dragged. The test runs that
// rebind between two drag events and checks that the gesture and the undo suspension both last
// through it.
TEST_F (ModulationViewTest, ADepthDragSurvivesTheRowsBeingRebuiltUnderIt)
{
    auto matrix = makeMatrix (1.0f, 1);
    route (*matrix, 0, lfo1, vxm::Modulation::globalPan);
    // A new pan route does not start from a known zero here, so the depth is set first. The values
    // below are then just the distance dragged.
    routes().setDepth (0, 0.0f);
    runPendingMessages();

    auto* row = rowOf (*matrix, 0);
    auto& depth = row->getDepthInput();
    const juce::Point<float> from { 5.0f, 5.0f };
    depth.mouseDown (mouseEventAt (depth, from, leftButton()));
    depth.mouseDrag (mouseEventAt (depth, { 5.0f, -45.0f }, leftButton(), from, true));
    // Dragging from y = 5 up to y = -45 is 50 pixels and adds 0.1, or 0.002 for a pixel.
    EXPECT_NEAR (routes().getDepth (0), 0.1f, 1.0e-5f);

    // Each write broadcasts; the table rebinds its rows, which takes every control out and puts it back.
    runPendingMessages();
    ASSERT_EQ (rowOf (*matrix, 0), row) << "the table keeps the row";
    // The control has to be a child of the row again, or the rest of the drag would go to
    // something no longer on screen.
    EXPECT_EQ (depth.getParentComponent(), row);
    EXPECT_TRUE (controller().getUndo().suspended.load());

    depth.mouseDrag (mouseEventAt (depth, { 5.0f, -95.0f }, leftButton(), from, true));
    // 100 pixels from the point of the press make 0.2. The distance is counted from the press and
    // not from the last event, so the rebind in between must not reset the starting point or
    // value.
    EXPECT_NEAR (routes().getDepth (0), 0.2f, 1.0e-5f) << "the drag goes on from where it was";
    runPendingMessages();
    EXPECT_EQ (depth.getDisplayedText(), "+20.0%");

    depth.mouseUp (mouseEventAt (depth, { 5.0f, -95.0f }, leftButton(), from, true));
    EXPECT_FALSE (controller().getUndo().suspended.load());
    EXPECT_FALSE (depth.isMouseHeld());
}

// No mouse-up reaches an input whose row has gone, so undo has to be resumed when the row is
// dropped.
TEST_F (ModulationViewTest, ARowDroppedMidDragLeavesUndoRunning)
{
    // The dragged route is the last of the two. Removing it leaves no row at index 1, so no other
    // route can take over the component.
    auto matrix = makeMatrix (1.0f, 2);
    route (*matrix, 1, lfo1, vxm::Modulation::globalPan);

    // This reference is good only until the route is removed. After that the test looks at the
    // table and the undo flag, not at the input.
    auto& depth = rowOf (*matrix, 1)->getDepthInput();
    depth.mouseDown (mouseEventAt (depth, { 5.0f, 5.0f }, leftButton()));
    ASSERT_TRUE (controller().getUndo().suspended.load());

    // Another edit (an undo, a preset) takes the route away under the mouse.
    routes().removeDestination (1);
    runPendingMessages();
    EXPECT_EQ (rowOf (*matrix, 1), nullptr);
    EXPECT_FALSE (controller().getUndo().suspended.load());
}

// Routes have no ids: with a route above removed mid-drag, the dragged row
// now shows the next route, which must keep its depth.
TEST_F (ModulationViewTest, ADragNeverMovesOnToTheNextRoute)
{
    auto matrix = makeMatrix (1.0f, 3);
    for (int i = 0; i < 3; ++i)
    {
        route (*matrix, i, lfo1, vxm::Modulation::globalPan);
        // The depths become 0, 0.25 and 0.5. Being different, they show which route ended up at
        // which index after the removal.
        routes().setDepth (i, 0.25f * (float) i);
    }
    runPendingMessages();

    auto* row = rowOf (*matrix, 1);
    auto& depth = row->getDepthInput();
    const juce::Point<float> from { 5.0f, 5.0f };
    depth.mouseDown (mouseEventAt (depth, from, leftButton()));
    depth.mouseDrag (mouseEventAt (depth, { 5.0f, -45.0f }, leftButton(), from, true));
    // The middle route started at 0.25 and gained 0.1 for the 50 pixels.
    EXPECT_NEAR (routes().getDepth (1), 0.35f, 1.0e-5f);

    // The dragged route moves from index 1 to 0, and the one with depth 0.5 takes index 1, where
    // the mouse is still held.
    routes().removeDestination (0);
    runPendingMessages();
    ASSERT_EQ (rowOf (*matrix, 1), row);
    // These events still reach the same input, which now shows another route. A drag that went on
    // would write to one of the two; both must stay as they were when the route above was removed.
    depth.mouseDrag (mouseEventAt (depth, { 5.0f, -95.0f }, leftButton(), from, true));
    depth.mouseUp (mouseEventAt (depth, { 5.0f, -95.0f }, leftButton(), from, true));

    EXPECT_NEAR (routes().getDepth (0), 0.35f, 1.0e-5f) << "the dragged route, now first";
    EXPECT_NEAR (routes().getDepth (1), 0.5f, 1.0e-5f) << "the route that moved under the mouse";
    EXPECT_FALSE (controller().getUndo().suspended.load());
}

//==============================================================================
// The table
TEST_F (ModulationViewTest, TheEmptyTableAsksForADoubleClickUntilItHasRoutes)
{
    auto matrix = makeMatrix (1.0f, 0);
    // Without the skin's panel picture the hint takes a colour that reads on the matrix.
    const auto hint = qlw::readableTextColour (layout->getColour ("ColourAddMod"),
                                               layout->getColour ("ColourBackground")
                                                   .overlaidWith (layout->getColour ("ColourMatrixBackground")));
    // Pixels of the hint's colour in the middle, where its text sits.
    const auto hintPixels = [&]
    {
        const auto image = paintAlone (*matrix);
        int count = 0;
        // An area of 260 by 40 around the centre of the 560 by 200 matrix. The first row ends near
        // y = 29, so a route's own texts cannot be counted as the hint.
        for (int y = 80; y < 120; ++y)
            for (int x = 150; x < 410; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // The differences of the three channels are added up and may reach 39 in all,
                // which lets slightly blended pixels at the edges of letters count too.
                if (std::abs (pixel.getRed() - hint.getRed()) + std::abs (pixel.getGreen() - hint.getGreen())
                        + std::abs (pixel.getBlue() - hint.getBlue()) < 40)
                    ++count;
            }
        return count;
    };

    EXPECT_GT (hintPixels(), 50);
    snapshotComponent (*matrix, "modulation-matrix-empty");
    EXPECT_EQ (juce::String (ModMatrixEdit::emptyHint), "Double click to add modulation");

    auto& table = matrix->getTable();
    const juce::Point<float> below { 200.0f, 150.0f };
    // The event is built by hand because the click count matters here: it is the second argument
    // from the end, and tells a single click from a double one.
    const auto clicks = [&] (int count)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), below, leftButton(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &table, &table, now,
                                 below, now, count, false);
    };

    matrix->getModel().backgroundClicked (clicks (1));
    runPendingMessages();
    EXPECT_EQ (routes().getNumDestinations(), 0) << "a single click does nothing";
    EXPECT_EQ (countOpenMenus(), 0);

    matrix->getModel().backgroundClicked (clicks (2));
    runPendingMessages();
    // Both checks stop the test on failure, since the lines after them use the first row.
    ASSERT_EQ (routes().getNumDestinations(), 1);
    ASSERT_NE (rowOf (*matrix, 0), nullptr);
    EXPECT_EQ (rowOf (*matrix, 0)->getSourceText(), "<choose source>");
    EXPECT_EQ (hintPixels(), 0);

    rowOf (*matrix, 0)->applySourceChoice (removeItem);
    runPendingMessages();
    EXPECT_GT (hintPixels(), 50) << "removing the last route brings it back";
}

// The same right click is tried on a row and below the rows. The choices are then passed to the
// handler directly, without clicking in a real menu.
TEST_F (ModulationViewTest, ARightClickOffersTheAddMenuOnlyOnTheBackground)
{
    auto matrix = makeMatrix (1.0f, 1);
    EXPECT_EQ (menuTexts (ModMatrixEdit::buildAddMenu()).joinIntoString ("|"), "Add modulation");
    EXPECT_TRUE (everyItemCanBeChosen (ModMatrixEdit::buildAddMenu()));

    auto* row = rowOf (*matrix, 0);
    ASSERT_NE (row, nullptr);
    row->mouseUp (mouseEventAt (*row, { 200.0f, 10.0f }, rightButton()));
    EXPECT_EQ (countOpenMenus(), 0) << "a row handles its own clicks";

    auto& table = matrix->getTable();
    // A negative row number is how the table says that no row lies at this point. Checking it
    // first makes sure the click below really lands on the background.
    ASSERT_LT (table.getRowContainingPosition (200, 150), 0) << "below the rows";
    table.mouseUp (mouseEventAt (table, { 200.0f, 150.0f }, rightButton()));
    EXPECT_EQ (countOpenMenus(), 1);
    // The open menu is closed and its closing handled before the handler is called by hand. A late
    // result from that menu could otherwise mix with the counts below.
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();

    matrix->applyAddChoice (0);
    EXPECT_EQ (routes().getNumDestinations(), 1) << "dismissed";
    // The add item has id 1. The state holds the new route as soon as the call returns, so no
    // messages need to run before counting.
    matrix->applyAddChoice (1);
    EXPECT_EQ (routes().getNumDestinations(), 2);
}

// Colours are compared with one another and not with fixed values, so the test holds whatever
// colours the layout supplies.
TEST_F (ModulationViewTest, RowsAlternateAndTheHoveredRowIsBrighter)
{
    auto matrix = makeMatrix (1.0f, 3);
    auto& table = matrix->getTable();
    const auto rowHeight = table.getRowHeight();
    EXPECT_EQ (rowHeight, 28);
    EXPECT_EQ (table.getHeader().getColumnWidth (1), matrix->getWidth() - 10);

    // A row's background at the table's right edge, clear of the row's texts.
    const auto brightness = [&] (int row)
    {
        // x = 540 lies within the 550-wide column. The 1 skips the line above the first row, and
        // half a row height leads to the middle: row 1 is read at y = 1 + 28 + 14 = 43.
        return paintAlone (*matrix).getPixelAt (matrix->getWidth() - 20, 1 + row * rowHeight + rowHeight / 2).getPerceivedBrightness();
    };

    // Both are read before the mouse moves, as the plain shades that the hovered rows are compared
    // with.
    const auto even = brightness (2), odd = brightness (1);
    EXPECT_GT (brightness (0), odd);
    EXPECT_GT (even, odd);

    auto* row = rowOf (*matrix, 1);
    // The event starts on the row and is converted to the matrix's coordinates, because the matrix
    // works out the hovered row from the position it is given.
    matrix->mouseMove (mouseEventAt (*row, { 300.0f, 10.0f }, {}).getEventRelativeTo (matrix.get()));
    EXPECT_EQ (matrix->getModel().getHoverRow(), 1);
    EXPECT_GT (brightness (1), odd);
    // y = 1 + 2.5 * 28 = 71 is the middle of the third row. Moving on has to brighten this row and
    // give row 1 its plain shade back.
    matrix->mouseMove (mouseEventAt (*matrix, { 300.0f, 1.0f + 2.5f * (float) rowHeight }, {}));
    EXPECT_EQ (matrix->getModel().getHoverRow(), 2);
    EXPECT_GT (brightness (2), even);
    EXPECT_NEAR (brightness (1), odd, 1.0e-3f);
}

// Lengths are scaled and then cut to whole pixels, and the expectations do the same so that
// fractions cannot make them differ.
TEST_F (ModulationViewTest, RowsAndTheirControlsScaleWithTheUI)
{
    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        auto matrix = makeMatrix (scale, 0);
        controller().addModulationDestination();
        runPendingMessages();
        // The controller keeps the routes of the earlier passes, so the one just added is the last
        // and its index grows with each scale.
        auto& row = route (*matrix, routes().getNumDestinations() - 1, lfo1, vxm::Modulation::globalPitch);
        EXPECT_EQ (matrix->getTable().getRowHeight(), (int) (28.0f * scale));
        EXPECT_EQ (row.getDestinationChoice().getX(), (int) (90.0f * scale));
        EXPECT_EQ (row.getPitchMinInput().getY(), (int) (6.0f * scale));
        // The bounds in the parent include the input's transform, while its own height does not.
        // Their ratio is therefore the zoom in use, about 1.333 at scale 1; the tolerance covers
        // rounding to whole pixels.
        const auto zoomed = row.getPitchMinInput().getBoundsInParent();
        EXPECT_NEAR ((float) zoomed.getHeight() / (float) row.getPitchMinInput().getHeight(), scale + 0.333f, 0.05f);
    }
}

//==============================================================================
TEST_F (ModulationViewTest, SnapshotsOfThreeRoutes)
{
    // Two rows are the least that allow the step choice 101, which means the second row.
    auto& amplitude = controller().getAmplitudeListState();
    while (amplitude.getNumRows() < 2)
        controller().addAmplitudeRow (-1);

    for (const float scale : uiScales)
    {
        // makeMatrix adds to the routes that exist, so without this the second picture would show
        // six.
        while (routes().getNumDestinations() > 0)
            routes().removeDestination (0);

        auto matrix = makeMatrix (scale, 3);
        route (*matrix, 0, lfo1, vxm::Modulation::stepPitch);
        route (*matrix, 1, macro2, vxm::Modulation::stepPan).applyStepChoice (101, amplitude);
        route (*matrix, 2, velocity, vxm::Modulation::startOffsetGlobal);
        // The depth is set after the destination, because choosing a start offset makes the state
        // drop the depth to 0.
        routes().setDepth (2, -0.5f);
        runPendingMessages();
        // One and a half rows of 28 are 42, so the pointer rests in the middle of the second row
        // and the picture includes the hover shade.
        matrix->mouseMove (mouseEventAt (*matrix, { 300.0f * scale, 1.0f + 42.0f * scale }, {}));

        const auto image = snapshotComponent (*matrix, "modulation-matrix-three-routes-" + juce::String (scale));
        EXPECT_EQ (rowOf (*matrix, 1)->getStepChoice().getText(), "Step: 2");
        EXPECT_EQ (image.getWidth(), matrix->getWidth());
    }
}

//==============================================================================
struct PlayingHead : juce::AudioPlayHead
{
    // Returns the current contents of info at each call, so the test moves the song position by
    // changing that field between blocks.
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// An LFO routed to the pan in the table swings a centred note from side to side.
TEST_F (ModulationViewTest, ARouteAddedInTheTableIsHeard)
{
    ScratchFolder folder;
    const auto file = folder.file ("level.wav");
    // Ten seconds of one steady level in mono. The note cannot run out of sample while it is held,
    // and a change between left and right cannot come from the sample itself.
    juce::AudioBuffer<float> level (1, 480000);
    for (int i = 0; i < level.getNumSamples(); ++i)
        level.setSample (0, i, 0.5f);
    ASSERT_TRUE (writeSampleFile (file, SampleFormat::wavFloat, level, 48000.0));
    controller().addSamples ({ file });
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    // Samples load in the background. A note started before that is done might be silent and leave
    // nothing to measure.
    ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));

    const auto setParameter = [this] (const char* id, float value)
    {
        auto* p = parameters().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // Values are given in the parameter's own units and converted here to the 0 to 1 range
        // that the host interface takes.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    setParameter ("lfo1_shape", 0.0f); // sine
    setParameter ("lfo1_sync", 0.0f);
    setParameter ("lfo1_speed", 3.0f);
    setParameter ("lfo1_amount", 100.0f);

    constexpr int blockSize = 256;
    processor->prepareToPlay (48000.0, blockSize);
    PlayingHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    // The processor keeps a pointer to this local object, so it has to be taken back before the
    // test ends.
    processor->setPlayHead (&playHead);
    juce::int64 position = 0;

    // The balance (right - left) / (right + left) of each sounding block of a held note, about a second.
    const auto balanceOfAHeldNote = [&]
    {
        std::vector<double> balance;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        // 190 blocks of 256 are 48640 samples, slightly more than one second at 48 kHz.
        for (int block = 0; block < 190; ++block)
        {
            playHead.info.setTimeInSamples (position);
            buffer.clear();
            processor->processBlock (buffer, midi);
            // The buffer of events is emptied after the first block, or the note-on would be sent
            // again with each following one.
            midi.clear();
            position += blockSize;
            const auto left = buffer.getRMSLevel (0, 0, blockSize), right = buffer.getRMSLevel (1, 0, blockSize);
            // Silent blocks are left out: they say nothing about the balance and would divide by
            // zero or nearly so.
            if (left + right > 0.05f)
                balance.push_back ((right - left) / (right + left));
        }
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        // Another 100 blocks, a little over half a second, give the note time to fade before a
        // second call starts a new one. The position runs on through both calls, so the transport
        // does not jump back.
        for (int block = 0; block < 100; ++block)
        {
            playHead.info.setTimeInSamples (position);
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            position += blockSize;
        }
        return balance;
    };

    // Measured while the LFO is already set up but not routed, so a difference in the second
    // measurement comes from the route alone.
    const auto centred = balanceOfAHeldNote();
    ASSERT_GT (centred.size(), 100u) << "the note sounds";
    for (const auto b : centred)
        ASSERT_NEAR (b, 0.0, 0.01) << "no route, no movement";

    auto matrix = makeMatrix (1.0f, 0);
    // The route is made through the matrix's own add handler and menu choices instead of being
    // written to the state, so the whole way from table to sound is covered.
    matrix->applyAddChoice (1);
    runPendingMessages();
    route (*matrix, 0, lfo1, vxm::Modulation::globalPan);
    runPendingMessages();

    const auto swinging = balanceOfAHeldNote();
    // Enough blocks must have sounded before the extremes are taken, since the iterators below may
    // not be dereferenced for an empty list.
    ASSERT_GT (swinging.size(), 100u);
    // A balance of 0.3 means that one side is about 1.86 times as loud as the other (1.3 / 0.7).
    // Asking for it in both directions rules out a pan that merely sits off centre.
    EXPECT_GT (*std::max_element (swinging.begin(), swinging.end()), 0.3);
    EXPECT_LT (*std::min_element (swinging.begin(), swinging.end()), -0.3);

    // The play head is a local object and goes away before the fixture's processor does, so the
    // pointer is cleared first.
    processor->setPlayHead (nullptr);
    processor->releaseResources();
}

} // namespace
