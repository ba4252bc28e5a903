#include "ui/lists/PitchList.h"

namespace vxm
{
PitchList::PitchList (Controller* c) : ListBase (c) {}
} // namespace vxm
