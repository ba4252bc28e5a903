/*
 * Forwards value changes to onChange, skipping an emptied one, and ignores gestures.
 */
#include "qlw/uikit/ParamListener.h"

namespace qlw::Utils
{
void ParamListener::parameterValueChanged (int, float newValue)
{
    if (onChange)
        onChange (newValue);
}

void ParamListener::parameterGestureChanged (int, bool) {}
} // namespace qlw::Utils
