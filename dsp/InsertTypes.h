#pragma once

namespace vxm
{
/** The insert-effect type ids, as a sample row stores them in "insert_type".
    The product's table of kinds (model/InsertKinds.h) names what each one is. */
namespace InsertType
{
constexpr int none = 0;
constexpr int filter = 1;
constexpr int phaser = 2;
constexpr int reverb = 3;
constexpr int delay = 4;
constexpr int crush = 5;
} // namespace InsertType
} // namespace vxm
