#pragma once

#include "ui/lists/ListBase.h"

namespace vxm
{
/** Placeholder for the PitchList view: placed and scaled by the window, no rows yet. */
class PitchList : public ListBase
{
public:
    explicit PitchList (Controller* controller);
};
} // namespace vxm
