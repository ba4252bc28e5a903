#include "ui/lists/SampleList.h"

namespace vxm
{
SampleList::SampleList (Controller* c) : ListBase (c) {}
} // namespace vxm
