#include "ui/editors/AmplitudeEditor.h"

namespace vxm
{
AmplitudeEditor::AmplitudeEditor (Controller* c) : controller (c) {}

void AmplitudeEditor::setupSliderPopups() {}
} // namespace vxm
