#pragma once

// What the layout fuzz target holds the layout store to: it takes any text and
// places components by whatever it read; the sanitizers find what it reads or
// converts wrongly.

#include "qlw/layout/LayoutHelper.h"

namespace vxmfuzz
{
/** Reads a layout file's bytes into a fresh store through the reader the
    editor's loader uses (its size check, then the parse), twice (the second
    read replaces every entry of the first), reads every key the text names as
    each kind of entry and places a component by it, as the editor does. */
juce::String checkLayout (const void* data, size_t size);

} // namespace vxmfuzz
