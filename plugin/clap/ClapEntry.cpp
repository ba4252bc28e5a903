#include "plugin/clap/ClapEntry.h"

#include "plugin/PluginFormat.h"
#include "plugin/clap/ClapInstance.h"

#include <cstring>
#include <mutex>

namespace vxm::clap
{
namespace
{
const char* const features[] = { "instrument", "sampler", "glitch", "random", nullptr };

const clap_plugin_descriptor descriptor {
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION },
    "com.quorlaneworks.vexmore",
    "vexmore",
    "Quorlane Works",
    "",
    "",
    "",
    "1.4.1",
    "",
    features,
};

// The module may be initialised more than once (a host and a bridge loading the
// same file); the work happens on the first `init` and is undone on the last `deinit`.
std::mutex entryLock;
int entryUsers = 0;

bool entryInit (const char*)
{
    const std::lock_guard<std::mutex> lock (entryLock);

    if (entryUsers++ == 0)
        setClapOwnershipQuery (&Instance::createdProcessor);

    return true;
}

void entryDeinit()
{
    const std::lock_guard<std::mutex> lock (entryLock);

    if (entryUsers > 0)
        --entryUsers;
}

uint32_t pluginCount (const clap_plugin_factory*)
{
    return 1;
}

const clap_plugin_descriptor* pluginDescriptorAt (const clap_plugin_factory*, uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* pluginId)
{
    // Nothing here may call the host: the instance only keeps the pointer until `init`.
    if (host == nullptr || ! clap_version_is_compatible (host->clap_version) || pluginId == nullptr
        || std::strcmp (pluginId, descriptor.id) != 0)
        return nullptr;

    {
        const std::lock_guard<std::mutex> lock (entryLock);
        if (entryUsers == 0)
            return nullptr;
    }

    return (new Instance (host))->getClapPlugin();
}

const clap_plugin_factory factory { pluginCount, pluginDescriptorAt, createPlugin };

const void* getFactory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

const clap_plugin_descriptor& pluginDescriptor()
{
    return descriptor;
}
} // namespace vxm::clap

// The module's one exported symbol.
extern "C" {
extern __attribute__ ((visibility ("default"))) const clap_plugin_entry clap_entry;

const clap_plugin_entry clap_entry {
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION },
    vxm::clap::entryInit,
    vxm::clap::entryDeinit,
    vxm::clap::getFactory,
};
}
