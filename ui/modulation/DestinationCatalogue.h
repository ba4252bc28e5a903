#pragma once

#include "engine/ModulationDestinations.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
class Controller;
class ListStateBase;

/** What a matrix row offers for each destination id: the chooser's text, the
    place of the id in the destination menu, and which of the row's controls
    edit it. The slot, list and fixed range come from the engine's own table,
    so the row shows what the routing does with the id. */
class DestinationCatalogue
{
public:
    /** Menu items carry the destination id plus this, so "None" (0) is a real item. */
    static constexpr int menuIdOffset = 100;

    /** The controls a row shows besides its source label and destination chooser. */
    struct Controls
    {
        bool depth = false;
        bool pitchRange = false;
        bool startOffsetRange = false;
        /** The list whose row the step chooser picks; none for no step chooser. */
        Modulation::StepList stepList = Modulation::StepList::none;

        bool hasStep() const noexcept { return stepList != Modulation::StepList::none; }
    };

    /** The chooser's text; empty for an id outside 0 ... 91. */
    static juce::String getText (int destination);
    /** The menu path, submenus first, e.g. { "Pitch", "Step" }; empty for an unknown id. */
    static juce::StringArray getMenuPath (int destination);
    static Controls getControls (int destination);

    /** The start-offset ids play over a fixed span of the sample region,
        whatever range the row stores. */
    static bool isStartOffset (int destination) noexcept;

    /** The whole destination menu, the current id ticked. */
    static juce::PopupMenu buildMenu (int current);

    /** The Controller's list state of a step list; null for none. */
    static ListStateBase* getListState (Controller& controller, Modulation::StepList list);
};

} // namespace vxm
