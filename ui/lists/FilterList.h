#pragma once

#include "ui/lists/ListBase.h"

namespace vxm
{
/** Placeholder for the FilterList view: placed and scaled by the window, no rows yet. */
class FilterList : public ListBase
{
public:
    explicit FilterList (Controller* controller);
};
} // namespace vxm
