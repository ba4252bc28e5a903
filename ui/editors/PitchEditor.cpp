#include "ui/editors/PitchEditor.h"

namespace vxm
{
PitchEditor::PitchEditor (Controller* c) : controller (c) {}

void PitchEditor::setupSliderPopups() {}
} // namespace vxm
