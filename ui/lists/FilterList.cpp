#include "ui/lists/FilterList.h"

namespace vxm
{
FilterList::FilterList (Controller* c) : ListBase (c) {}
} // namespace vxm
