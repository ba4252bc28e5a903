#include "ui/editors/FilterEditor.h"

namespace vxm
{
FilterEditor::FilterEditor (Controller* c) : controller (c) {}

void FilterEditor::setupSliderPopups() {}
} // namespace vxm
