// The part of JUCE's DSP module the instrument calls, compiled in place of the
// whole module (juce_dsp.cpp): its FFT, convolution, oversampling, filter
// design and effects are used nowhere, yet cost every build tree more than
// half of the module's compile. Code still includes <juce_dsp/juce_dsp.h> and
// sees every class; ProcessSpec and DelayLineInterpolationTypes live wholly in
// the headers. A class taken up later whose members fail to link has its
// implementation file added here, as the module includes it: after the
// module's header, outside any namespace.

#include <juce_dsp/juce_dsp.h>

// DelayLine: the send delay's line.
#include <juce_dsp/processors/juce_DelayLine.cpp>
// LookupTableTransform: the ladder filter's and the soft saturation's tanh tables.
#include <juce_dsp/maths/juce_LookupTable.cpp>
