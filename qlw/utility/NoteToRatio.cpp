/*
 * Turns a note into a speed ratio: 72 gives 2.
 */
#include "qlw/utility/NoteToRatio.h"

#include <cmath>

namespace qlw::Utils
{

double noteToRatio (double note)
{
    return std::pow (2.0, (note - 60.0) / 12.0);
}

} // namespace qlw::Utils
