#include "engine/ModulationRouting.h"

#include "engine/Parameters.h"
#include "model/ListStateBase.h"
#include "plugin/VexmoreShared.h"

#include <cmath>

namespace vxm
{
namespace
{
    /** A route's depth or range bound as the sums can use it. A document may
        hold anything: what is not a number reads as 0, and the magnitude is
        kept within 1e30, so no product or sum of routes can become infinite
        or not a number (an infinite depth times a source at 0 would). */
    float routeNumber (const juce::var& stored)
    {
        const auto value = (double) stored;

        if (std::isnan (value))
            return 0.0f;

        return (float) juce::jlimit (-1.0e30, 1.0e30, value);
    }
} // namespace

RoutingTable::RoutingTable()
{
    for (auto& routes : slots)
        routes.reserve (routesToReserve);
}

void RoutingTable::clear() noexcept
{
    for (auto& routes : slots)
        routes.clear();

    hasRoutes = false;
    readsLfo.fill (false);
}

//==============================================================================
int RoutingLists::positionOf (Modulation::StepList list, int rowId) const
{
    const ListStateBase* state = nullptr;

    switch (list)
    {
        case Modulation::StepList::sample:    state = sample; break;
        case Modulation::StepList::amplitude: state = amplitude; break;
        case Modulation::StepList::effect:    state = effect; break;
        case Modulation::StepList::filter:    state = filter; break;
        case Modulation::StepList::pitch:     state = pitch; break;
        case Modulation::StepList::none:      break;
    }

    return state != nullptr ? state->getIndexForRowId (rowId) : -1;
}

//==============================================================================
void ModulationRouting::setSources (const ModulationSources& sources) noexcept
{
    if (const auto* parameters = sources.parameters)
    {
        lfos = { &parameters->lfo1.lfo, &parameters->lfo2.lfo, &parameters->lfo3.lfo,
                 &parameters->lfo4.lfo, &parameters->lfo5.lfo };
        macros = { &parameters->macro1, &parameters->macro2, &parameters->macro3, &parameters->macro4 };
    }
    else
    {
        lfos = {};
        macros = {};
    }

    velocity = sources.velocity;
    modWheel = sources.modWheel;
    pitchBend = sources.pitchBend;
}

//==============================================================================
void ModulationRouting::rebuild (const juce::ValueTree& modulationTree, const RoutingLists& lists)
{
    auto& table = tables.beginRebuild();
    table.clear();

    for (const auto& row : modulationTree)
    {
        Route route;
        route.source = Modulation::getSourceId (row);
        route.destination = (int) row.getProperty (IDs::dest_id, 0);
        route.depth = routeNumber (row.getProperty (IDs::depth, 0.0));

        // A row with no destination, or one this version does not know, routes nothing.
        const auto* info = Modulation::findDestination (route.destination);

        if (info == nullptr)
            continue;

        route.allSteps = info->global;

        if (info->stepList != Modulation::StepList::none)
            route.stepIndex = lists.positionOf (info->stepList, (int) row.getProperty (IDs::dest_step, -1));

        if (route.destination == Modulation::globalPitch || route.destination == Modulation::stepPitch)
        {
            route.rangeMin = routeNumber (row.getProperty (IDs::range_min, 0.0));
            route.rangeMax = routeNumber (row.getProperty (IDs::range_max, 0.0));
        }
        else
        {
            // The start offsets keep their fixed 0 ... 1 too, whatever range the row stores.
            route.rangeMin = info->rangeMin;
            route.rangeMax = info->rangeMax;
        }

        // A route with no source is kept; it just never contributes.
        table.slots[(size_t) info->slot].push_back (route);
        table.hasRoutes = true;

        if (route.source >= Modulation::Source::lfo1 && route.source <= Modulation::Source::lfo5)
            table.readsLfo[(size_t) (route.source - Modulation::Source::lfo1)] = true;
    }

    tables.publish();
}

//==============================================================================
bool ModulationRouting::takePending() noexcept
{
    return tables.takePending();
}

bool ModulationRouting::readSource (int source, double& value) const noexcept
{
    using Source = Modulation::Source;

    if (source >= Source::lfo1 && source <= Source::lfo5)
    {
        const auto* lfo = lfos[(size_t) (source - Source::lfo1)];
        value = lfo != nullptr ? lfo->getValue() : 0.0;
        return true;
    }

    if (source >= Source::macro1 && source <= Source::macro4)
    {
        const auto* const* macro = macros[(size_t) (source - Source::macro1)];
        value = macro != nullptr && *macro != nullptr ? (double) (*macro)->get() : 0.0;

        // A host may automate a macro to NaN: it then moves nothing.
        if (! std::isfinite (value))
            value = 0.0;
        return true;
    }

    switch (source)
    {
        case Source::velocity:  value = velocity != nullptr ? *velocity : 1.0; return true;
        case Source::modWheel:  value = modWheel != nullptr ? (double) *modWheel : 0.0; return true;
        case Source::pitchBend: value = pitchBend != nullptr ? (double) *pitchBend : 0.0; return true;
        default:                return false;
    }
}

double ModulationRouting::getModulation (int rowIndex, bool tablePresent, int slot) const noexcept
{
    const auto* current = tables.getCurrent();

    if (! tablePresent || current == nullptr || ! juce::isPositiveAndBelow (slot, (int) Modulation::Slot::numSlots))
        return 0.0;

    double result = 0.0;

    for (const auto& route : current->slots[(size_t) slot])
    {
        if (! route.allSteps && route.stepIndex != rowIndex)
            continue;

        double value = 0.0;

        if (! readSource (route.source, value))
            continue;

        const float half = (route.rangeMax - route.rangeMin) / 2.0f;
        const float mid = (route.rangeMin + route.rangeMax) / 2.0f;

        // Each route adds its own middle: two start-offset routes add at least 1 between them.
        result += mid + half * value * route.depth;
    }

    return result;
}

double ModulationRouting::getPitchModulation (int rowIndex) const noexcept
{
    using Source = Modulation::Source;
    const auto* current = tables.getCurrent();

    if (current == nullptr)
        return 0.0;

    double result = 0.0;

    for (const auto& route : current->slots[(size_t) Modulation::Slot::pitch])
    {
        if (! route.allSteps && route.stepIndex != rowIndex)
            continue;

        double value = 0.0;

        if (! readSource (route.source, value))
            continue;

        const float half = (route.rangeMax - route.rangeMin) / 2.0f;
        const float mid = (route.rangeMin + route.rangeMax) / 2.0f;

        if (route.source >= Source::lfo1 && route.source <= Source::lfo5)
            result += mid + half * value * route.depth;
        else if (route.source == Source::velocity || route.source == Source::modWheel)
            result += mid + (2.0 * value - 1.0) * half * route.depth;
        else // macros and pitch bend: each side of the range scales its own direction
            result += route.depth * value * (value > 0.0 ? route.rangeMax : -route.rangeMin);
    }

    return result;
}

} // namespace vxm
