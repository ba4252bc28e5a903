#include "engine/StepRecords.h"

#include "model/InsertKinds.h"

#include <cstring>

namespace vxm
{

SampleStep::SampleStep() noexcept
{
    // Clear the whole union, so the bytes a smaller member leaves unused are defined.
    std::memset (static_cast<void*> (&insertSettings), 0, sizeof (insertSettings));
    insertSettings.filter = InsertKind<InsertType::filter>::defaults();
}

} // namespace vxm
