#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxm
{
/** The plug-in format whose wrapper created a processor. */
enum class PluginFormat
{
    vst3,
    clap,
    other
};

/** VST3 for JUCE's VST3 client, CLAP for the project's CLAP adapter, other for
    anything else (tests, tools). Safe from any thread. */
PluginFormat getPluginFormat (const juce::AudioProcessor& processor);

/** Answers whether the CLAP adapter created a processor. JUCE has no wrapper type
    for CLAP, so the adapter installs this once, before it creates its first
    processor; builds without the adapter never install one. */
using ClapOwnershipQuery = bool (*) (const juce::AudioProcessor&);
void setClapOwnershipQuery (ClapOwnershipQuery query);
} // namespace vxm
