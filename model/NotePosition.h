#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** One sounding voice as the sample editor's playheads see it. The engine
    publishes these; the Controller hands them to the editor. */
struct NotePosition
{
    juce::int64 sampleId = 0; // 0 for a voice without data
    double position = 0.0; // play position in source frames
    int rowId = -1;        // the sample row that started the note
};

} // namespace vxm
