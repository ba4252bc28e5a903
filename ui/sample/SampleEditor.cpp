#include "ui/sample/SampleEditor.h"

namespace vxm
{
SampleEditor::SampleEditor (Controller* c) : controller (c) {}

void SampleEditor::setupSliderPopups() {}

void SampleEditor::setLightKnobs (bool light)
{
    lightKnobs = light;
}
} // namespace vxm
