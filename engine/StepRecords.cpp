#include "engine/StepRecords.h"

#include <cstring>

namespace vxm
{

SampleStep::SampleStep() noexcept
{
    // Clear the whole union, so the bytes a smaller member leaves unused are defined.
    std::memset (static_cast<void*> (&insertSettings), 0, sizeof (insertSettings));
    insertSettings.filter = InsertFilterSettings (0, 70.0f, 0.0f, 0.0f);
}

} // namespace vxm
