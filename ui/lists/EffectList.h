#pragma once

#include "ui/lists/ListBase.h"

namespace vxm
{
/** Placeholder for the EffectList view: placed and scaled by the window, no rows yet. */
class EffectList : public ListBase
{
public:
    explicit EffectList (Controller* controller);
};
} // namespace vxm
