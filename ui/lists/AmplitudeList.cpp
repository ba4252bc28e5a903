#include "ui/lists/AmplitudeList.h"

namespace vxm
{
AmplitudeList::AmplitudeList (Controller* c) : ListBase (c) {}
} // namespace vxm
