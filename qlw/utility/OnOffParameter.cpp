/*
 * Reports the switch to the host as exactly 0 or 1.
 */
#include "qlw/utility/OnOffParameter.h"

namespace qlw
{
float OnOffParameter::getValue() const
{
    return get() ? 1.0f : 0.0f;
}
} // namespace qlw
