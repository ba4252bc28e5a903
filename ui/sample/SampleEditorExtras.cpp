#include "ui/sample/SampleEditorExtras.h"

namespace vxm
{
SampleEditorExtras::SampleEditorExtras (Controller* c) : controller (c) {}

void SampleEditorExtras::setupSliderPopups() {}

void SampleEditorExtras::setLightKnobs (bool light)
{
    lightKnobs = light;
}
} // namespace vxm
