/*
 * Tells which wrapper made a processor, from JUCE's wrapper type first and then from a query held
 * in an atomic pointer.
 */
#include "plugin/PluginFormat.h"

#include <atomic>

namespace vxm
{
namespace
{
std::atomic<ClapOwnershipQuery> clapOwnershipQuery { nullptr };
}

void setClapOwnershipQuery (ClapOwnershipQuery query)
{
    clapOwnershipQuery.store (query);
}

PluginFormat getPluginFormat (const juce::AudioProcessor& processor)
{
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_VST3)
        return PluginFormat::vst3;

    // Loaded once, so the null test and the call see the same pointer.
    if (auto* query = clapOwnershipQuery.load(); query != nullptr && query (processor))
        return PluginFormat::clap;

    return PluginFormat::other;
}
} // namespace vxm
