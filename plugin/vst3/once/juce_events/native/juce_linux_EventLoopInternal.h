#pragma once

// JUCE's header has no include guard, and the VST3 client includes it by this
// quoted name; Vst3Client.cpp reads it before the client, and through this
// file (found first by -iquote, see cmake/VexmoreVst3.cmake) the client's
// include then reads nothing again.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
