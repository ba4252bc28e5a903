#pragma once

// What the skin picture fuzz target holds the checker and the decoder behind
// it to, run together on the same bytes as the editor runs them. The unit
// tests replay the seed corpus and every stored finding.
//
//  - A refused picture gives an invalid image and says why.
//  - An accepted picture decodes, through libpng, to an image of the size its
//    header gives, within the limits a skin picture is held to (its sides, and
//    what its size, depth and interlacing cost to decode).
//  - The clean copy libpng is given is accepted again, byte for byte itself:
//    the checker keeps nothing it would refuse and drops nothing it needs.

#include "qlw/graphics/SkinPicture.h"

namespace vxmfuzz
{
juce::String checkSkinPicture (const void* data, size_t size);

} // namespace vxmfuzz
