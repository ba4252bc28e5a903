#pragma once

#include "ui/lists/ListBase.h"

namespace vxm
{
/** Placeholder for the AmplitudeList view: placed and scaled by the window, no rows yet. */
class AmplitudeList : public ListBase
{
public:
    explicit AmplitudeList (Controller* controller);
};
} // namespace vxm
