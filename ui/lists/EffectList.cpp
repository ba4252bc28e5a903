#include "ui/lists/EffectList.h"

namespace vxm
{
EffectList::EffectList (Controller* c) : ListBase (c) {}
} // namespace vxm
