/*
 * Lists the modulation destinations as menu paths in a table built at compile time, and answers a
 * matrix row's questions about one destination id. Menu paths and the nested pop-up menu come from
 * that table, while short names, step lists and the global flag come from findDestination, so a
 * new id has to be known to both. buildMenu splits the paths into a temporary tree of nodes, which
 * then turns itself into menus from the inside out. The functions keep no state between calls.
 */
#include "ui/modulation/DestinationCatalogue.h"

#include "model/Controller.h"
#include "model/InsertKinds.h"

#include <array>
#include <memory>
#include <vector>

namespace vxm
{
namespace
{
using namespace Modulation;

// One line of the menu table. It stays a plain aggregate of literals, so that the tables below can
// be built and counted at compile time.
struct MenuEntry
{
    int id = Modulation::none;
    const char* path = nullptr; // submenus and item, split at '|'
};

/** The destination menu top to bottom, up to the insert effects. Submenus
    appear where their first item does. */
constexpr MenuEntry entriesBeforeInserts[] {
    { none, "None" },

    { globalPitch, "Pitch|Global" },
    { stepPitch, "Pitch|Step" },
    { pitchAttackGlobal, "Pitch|Envelope|Global|Attack" },
    { pitchHoldGlobal, "Pitch|Envelope|Global|Hold" },
    { pitchDecayGlobal, "Pitch|Envelope|Global|Decay" },
    { pitchSustainGlobal, "Pitch|Envelope|Global|Sustain" },
    { pitchReleaseGlobal, "Pitch|Envelope|Global|Release" },
    { pitchAttackStep, "Pitch|Envelope|Step|Attack" },
    { pitchHoldStep, "Pitch|Envelope|Step|Hold" },
    { pitchDecayStep, "Pitch|Envelope|Step|Decay" },
    { pitchSustainStep, "Pitch|Envelope|Step|Sustain" },
    { pitchReleaseStep, "Pitch|Envelope|Step|Release" },

    { globalPan, "Pan|Global" },
    { stepPan, "Pan|Step" },

    { ampAttackGlobal, "Amp. Envelope|Global|Attack" },
    { ampHoldGlobal, "Amp. Envelope|Global|Hold" },
    { ampDecayGlobal, "Amp. Envelope|Global|Decay" },
    { ampSustainGlobal, "Amp. Envelope|Global|Sustain" },
    { ampReleaseGlobal, "Amp. Envelope|Global|Release" },
    { ampAttackStep, "Amp. Envelope|Step|Attack" },
    { ampHoldStep, "Amp. Envelope|Step|Hold" },
    { ampDecayStep, "Amp. Envelope|Step|Decay" },
    { ampSustainStep, "Amp. Envelope|Step|Sustain" },
    { ampReleaseStep, "Amp. Envelope|Step|Release" },

    { globalFilterCutoff, "Filter|Global Filter|Cutoff" },
    { globalFilterResonance, "Filter|Global Filter|Resonance" },
    { globalFilterDrive, "Filter|Global Filter|Drive" },
    { globalFilterEnvAmount, "Filter|Global Filter|Env. Amount" },
    { laneCutoff, "Filter|Lane Cutoff" },
    { stepCutoff, "Filter|Step Cutoff" },
    { laneResonance, "Filter|Lane Resonance" },
    { stepResonance, "Filter|Step Resonance" },
    { filterAttackGlobal, "Filter|Envelope|Global|Attack" },
    { filterHoldGlobal, "Filter|Envelope|Global|Hold" },
    { filterDecayGlobal, "Filter|Envelope|Global|Decay" },
    { filterSustainGlobal, "Filter|Envelope|Global|Sustain" },
    { filterReleaseGlobal, "Filter|Envelope|Global|Release" },
    { filterAttackStep, "Filter|Envelope|Step|Attack" },
    { filterHoldStep, "Filter|Envelope|Step|Hold" },
    { filterDecayStep, "Filter|Envelope|Step|Decay" },
    { filterSustainStep, "Filter|Envelope|Step|Sustain" },
    { filterReleaseStep, "Filter|Envelope|Step|Release" },

    { startOffsetGlobal, "Sample|Global|Start offset" },
    { speedGlobal, "Sample|Global|Speed" },
    { loopLengthGlobal, "Sample|Global|Loop Length" },
    { crossfadeGlobal, "Sample|Global|Cross Fade" },
    { fluxGlobal, "Sample|Global|Flux" },
    { freeTimeGlobal, "Sample|Global|Free Time" },
    { startOffsetStep, "Sample|Step|Start offset" },
    { speedStep, "Sample|Step|Speed" },
    { loopLengthStep, "Sample|Step|Loop Length" },
    { crossfadeStep, "Sample|Step|Cross Fade" },
    { fluxStep, "Sample|Step|Flux" },
    { freeTimeStep, "Sample|Step|Free Time" },

    { lfo1Speed, "LFOs|LFO 1|Speed" },
    { lfo1Amount, "LFOs|LFO 1|Amount" },
    { lfo1Slew, "LFOs|LFO 1|Slew" },
    { lfo2Speed, "LFOs|LFO 2|Speed" },
    { lfo2Amount, "LFOs|LFO 2|Amount" },
    { lfo2Slew, "LFOs|LFO 2|Slew" },
    { lfo3Speed, "LFOs|LFO 3|Speed" },
    { lfo3Amount, "LFOs|LFO 3|Amount" },
    { lfo3Slew, "LFOs|LFO 3|Slew" },
    { lfo4Speed, "LFOs|LFO 4|Speed" },
    { lfo4Amount, "LFOs|LFO 4|Amount" },
    { lfo4Slew, "LFOs|LFO 4|Slew" },
    { lfo5Speed, "LFOs|LFO 5|Speed" },
    { lfo5Amount, "LFOs|LFO 5|Amount" },
    { lfo5Slew, "LFOs|LFO 5|Slew" },

    { globalDelaySend, "Delay|Global Send" },
    { stepDelaySend, "Delay|Step Send" },
    { delayTime, "Delay|Time" },
    { delayFeedback, "Delay|Feedback" },

    { globalReverbSend, "Reverb|Global Send" },
    { stepReverbSend, "Reverb|Step Send" },
    { reverbSize, "Reverb|Size" },
    { reverbDamping, "Reverb|Damping" },
    { reverbWidth, "Reverb|Width" },
    { reverbFreeze, "Reverb|Freeze" },

    { plateSendGlobal, "Plate|Global send" },
    { plateSendStep, "Plate|Step send" },
};

/** The matrix's destinations of one insert kind (model/InsertKinds.h): the
    global and the step id that move its modulated setting, with their items in
    the menu's "Insert Effects" submenu. */
template <typename Kind>
struct InsertDestinations;

// The primary template has no definition, so an insert kind without a specialisation like this one
// stops the build where menuEntries asks for its pair.
template <>
struct InsertDestinations<InsertKind<InsertType::filter>>
{
    static constexpr MenuEntry global { filterInsertFreqGlobal, "Insert Effects|Filter Cutoff" };
    static constexpr MenuEntry step { filterInsertFreqStep, "Insert Effects|Step Filter Cutoff" };
};

template <>
struct InsertDestinations<InsertKind<InsertType::phaser>>
{
    static constexpr MenuEntry global { phaserInsertPositionGlobal, "Insert Effects|Phaser Position" };
    static constexpr MenuEntry step { phaserInsertPositionStep, "Insert Effects|Step Phaser Position" };
};

template <>
struct InsertDestinations<InsertKind<InsertType::reverb>>
{
    static constexpr MenuEntry global { reverbInsertSizeGlobal, "Insert Effects|Reverb Size" };
    static constexpr MenuEntry step { reverbInsertSizeStep, "Insert Effects|Step Reverb Size" };
};

template <>
struct InsertDestinations<InsertKind<InsertType::delay>>
{
    static constexpr MenuEntry global { delayInsertTimeGlobal, "Insert Effects|Delay Time" };
    static constexpr MenuEntry step { delayInsertTimeStep, "Insert Effects|Step Delay Time" };
};

template <>
struct InsertDestinations<InsertKind<InsertType::crush>>
{
    static constexpr MenuEntry global { crushFreqGlobal, "Insert Effects|BitCrush Freq" };
    static constexpr MenuEntry step { crushFreqStep, "Insert Effects|Step BitCrush Freq" };
};

/** The whole menu: the fixed part, then each insert kind's pair in table order. */
constexpr auto menuEntries = []
{
    // The fixed table holds 82 entries and the five specialisations above add two apiece, 92 in
    // all, which fits ids 0 to 91. Insert types are counted less one when the room is reserved.
    std::array<MenuEntry, std::size (entriesBeforeInserts) + 2 * (numInsertTypes - 1)> entries {};
    size_t n = 0;
    for (const auto& entry : entriesBeforeInserts)
        entries[n++] = entry;
    // The kind arrives as a value, but just its type is used, to pick the specialisation. Since
    // this runs during constant evaluation, an index past the end of the array is a compile error
    // and not a stray write.
    forEachInsertKind ([&] (auto kind)
    {
        using Destinations = InsertDestinations<decltype (kind)>;
        entries[n++] = Destinations::global;
        entries[n++] = Destinations::step;
    });
    return entries;
}();

// Compares counts: raising lastDestination without adding a menu entry fails here, and so does an
// entry added without an id.
static_assert (std::size (menuEntries) == lastDestination + 1, "every destination id has one menu item");

// Linear search by id, since the table is in menu order and not in id order. The pointer refers to
// static data and stays valid; null means that no entry has the id.
const MenuEntry* findEntry (int destination)
{
    for (const auto& entry : menuEntries)
        if (entry.id == destination)
            return &entry;

    return nullptr;
}

/** A submenu while the menu is gathered; PopupMenu copies its submenus, so
    they are filled first and turned into menus at the end. */
struct MenuNode
{
    juce::String name;
    int id = -1; // an item; -1 for a submenu
    std::vector<std::unique_ptr<MenuNode>> children;

    // Returns the submenu of that name, adding it at the end when it is new. Reusing the first
    // match is what gathers all "Pitch|..." entries under one "Pitch" submenu.
    MenuNode& child (const juce::String& childName)
    {
        // Items are passed over by their id of 0 or more, so an item can share its name with a
        // submenu beside it.
        for (auto& c : children)
            if (c->id < 0 && c->name == childName)
                return *c;

        // Nodes are held by pointer, so the reference returned here stays good when the vector
        // grows and moves its elements.
        children.push_back (std::make_unique<MenuNode>());
        children.back()->name = childName;
        return *children.back();
    }

    // Works depth first: the recursive call returns a finished submenu before addSubMenu takes it.
    juce::PopupMenu toMenu (int current) const
    {
        juce::PopupMenu menu;

        for (const auto& c : children)
        {
            // The offset keeps item ids away from 0, which JUCE returns for a dismissed menu: id 0
            // becomes 100 and id 5 becomes 105. Whoever reads the menu's result has to subtract
            // menuIdOffset again.
            if (c->id >= 0)
                menu.addItem (c->id + DestinationCatalogue::menuIdOffset, c->name, true, c->id == current);
            else
                menu.addSubMenu (c->name, c->toMenu (current));
        }

        return menu;
    }
};
} // namespace

juce::String DestinationCatalogue::getText (int destination)
{
    // Answered before the lookup, so the text for no destination does not depend on the engine's
    // table.
    if (destination == none)
        return "None";

    if (const auto* info = findDestination (destination))
        return info->shortName;

    return {};
}

juce::StringArray DestinationCatalogue::getMenuPath (int destination)
{
    // The empty last argument means that no quote characters are recognised, so a path is split at
    // '|' and nowhere else.
    if (const auto* entry = findEntry (destination))
        return juce::StringArray::fromTokens (entry->path, "|", {});

    return {};
}

DestinationCatalogue::Controls DestinationCatalogue::getControls (int destination)
{
    // The defaults switch everything off, and that is what an id unknown to findDestination gets
    // back.
    Controls controls;
    const auto* info = findDestination (destination);

    if (info == nullptr)
        return controls;

    controls.depth = true;
    controls.pitchRange = destination == globalPitch || destination == stepPitch;
    controls.startOffsetRange = isStartOffset (destination);

    // A global destination keeps StepList::none even if its table row names a list, so hasStep()
    // is false and the row shows no step chooser.
    if (! info->global)
        controls.stepList = info->stepList;

    return controls;
}

bool DestinationCatalogue::isStartOffset (int destination) noexcept
{
    return destination == startOffsetGlobal || destination == startOffsetStep;
}

juce::PopupMenu DestinationCatalogue::buildMenu (int current)
{
    MenuNode root;

    for (const auto& entry : menuEntries)
    {
        const auto path = juce::StringArray::fromTokens (entry.path, "|", {});
        auto* node = &root;

        // Walks or creates the submenus and stops before the last token.
        // "Pitch|Envelope|Global|Attack" goes down three levels, while "None" has one token, skips
        // the loop and lands in the root.
        for (int i = 0; i < path.size() - 1; ++i)
            node = &node->child (path[i]);

        // Added directly and not through child(), which would make a submenu. The id set here is
        // what marks the node as an item.
        auto item = std::make_unique<MenuNode>();
        item->name = path[path.size() - 1];
        item->id = entry.id;
        node->children.push_back (std::move (item));
    }

    return root.toMenu (current);
}

ListStateBase* DestinationCatalogue::getListState (Controller& controller, Modulation::StepList list)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new step list. The pointers refer to the Controller's own states; the caller does not own
    // them.
    switch (list)
    {
        case Modulation::StepList::sample:    return &controller.getSampleListState();
        case Modulation::StepList::amplitude: return &controller.getAmplitudeListState();
        case Modulation::StepList::effect:    return &controller.getEffectListState();
        case Modulation::StepList::filter:    return &controller.getFilterListState();
        case Modulation::StepList::pitch:     return &controller.getPitchListState();
        case Modulation::StepList::none:      break;
    }

    return nullptr;
}

} // namespace vxm
