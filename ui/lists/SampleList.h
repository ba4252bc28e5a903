#pragma once

#include "ui/lists/ListBase.h"

namespace vxm
{
/** Placeholder for the SampleList view: placed and scaled by the window, no rows yet. */
class SampleList : public ListBase
{
public:
    explicit SampleList (Controller* controller);
};
} // namespace vxm
