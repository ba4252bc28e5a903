#pragma once

#include "engine/ModulationDestinations.h"
#include "model/Controller.h"
#include "model/ListStateBase.h"
#include "model/ModulationState.h"

namespace vxmtest::busy
{
/** Adds a route to `destination` whose source and depth follow `seed`; a step
    destination names the row at `stepIndex` (wrapped) of its own list. False
    for a number that is no destination. */
inline bool addRoute (vxm::Controller& controller, int destination, int seed, int stepIndex)
{
    const auto* info = vxm::Modulation::findDestination (destination);
    if (info == nullptr)
        return false;

    auto& modulation = controller.getModulationState();
    const int row = modulation.getNumDestinations();
    modulation.addDestination();
    modulation.setSource (row, 1 + seed % 12);
    modulation.setDestination (row, destination);
    modulation.setDepth (row, seed % 2 == 0 ? 0.4f : -0.3f);

    const auto stepRow = [&] (const vxm::ListStateBase& list) { return list.getRowId (stepIndex % list.getNumRows()); };

    switch (info->stepList)
    {
        case vxm::Modulation::StepList::sample:    modulation.setDestinationStep (row, stepRow (controller.getSampleListState())); break;
        case vxm::Modulation::StepList::amplitude: modulation.setDestinationStep (row, stepRow (controller.getAmplitudeListState())); break;
        case vxm::Modulation::StepList::effect:    modulation.setDestinationStep (row, stepRow (controller.getEffectListState())); break;
        case vxm::Modulation::StepList::filter:    modulation.setDestinationStep (row, stepRow (controller.getFilterListState())); break;
        case vxm::Modulation::StepList::pitch:     modulation.setDestinationStep (row, stepRow (controller.getPitchListState())); break;
        case vxm::Modulation::StepList::none:      break;
    }

    return true;
}
} // namespace vxmtest::busy
