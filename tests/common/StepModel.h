#pragma once

// The six step-model states on fresh trees of their own types, sharing one
// undo manager, as the Controller holds them, without the Controller.

#include "model/AmplitudeListState.h"
#include "model/EffectListState.h"
#include "model/FilterListState.h"
#include "model/ModulationState.h"
#include "model/PitchListState.h"
#include "model/SampleListState.h"
#include "plugin/VexmoreShared.h"

namespace vxmtest
{
struct StepModel
{
    juce::UndoManager undoManager;
    juce::ValueTree sampleTree { vxm::IDs::SampleList }, amplitudeTree { vxm::IDs::AmplitudeList },
                    pitchTree { vxm::IDs::PitchList }, filterTree { vxm::IDs::FilterList },
                    effectTree { vxm::IDs::EffectList }, modulationTree { vxm::IDs::Modulation };
    vxm::SampleListState samples { sampleTree, &undoManager };
    vxm::AmplitudeListState amplitude { amplitudeTree, &undoManager };
    vxm::PitchListState pitch { pitchTree, &undoManager };
    vxm::FilterListState filter { filterTree, &undoManager };
    vxm::EffectListState effects { effectTree, &undoManager };
    vxm::ModulationState modulation { modulationTree, &undoManager };
};

} // namespace vxmtest
