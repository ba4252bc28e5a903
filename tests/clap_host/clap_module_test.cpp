// What a CLAP host sees of the vexmore.clap file before any instance exists:
// the entry, the factory and the descriptor.

#include "tests/clap_host/ClapHost.h"

using namespace vxmclap;

namespace
{
std::vector<std::string> featuresOf (const clap_plugin_descriptor& descriptor)
{
    std::vector<std::string> features;
    for (auto* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.push_back (*feature);
    return features;
}
} // namespace

TEST (ClapModule, ExportsAStableEntry)
{
    auto& module = sharedModule();
    ASSERT_NE (module.entry, nullptr) << module.error;

    const auto version = module.entry->clap_version;
    EXPECT_EQ (version.major, 1u);
    EXPECT_EQ (version.minor, 2u);
    EXPECT_EQ (version.revision, 7u);

    EXPECT_NE (module.entry->init, nullptr);
    EXPECT_NE (module.entry->deinit, nullptr);
    EXPECT_NE (module.entry->get_factory, nullptr);
}

TEST (ClapModule, InitAndDeinitMayBeRepeated)
{
    // A second loader of the same file (a bridge, a scanner) pairs its own calls.
    auto& module = sharedModule();
    ASSERT_NE (module.entry, nullptr) << module.error;

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (module.init());
        ASSERT_NE (module.factory(), nullptr);
        module.deinit();
    }

    // The shared initialisation still stands: instances can be made.
    Host host;
    Plugin plugin (host);
    ASSERT_NE (plugin.plugin, nullptr);
    EXPECT_TRUE (plugin.init());
}

TEST (ClapModule, AnswersOnlyThePluginFactory)
{
    auto& module = sharedModule();
    ASSERT_NE (module.entry, nullptr) << module.error;

    EXPECT_NE (module.entry->get_factory ("clap.plugin-factory"), nullptr);

    for (auto* unknown : { "", "clap.preset-discovery-factory/2", "clap.plugin-factory/2", "CLAP.PLUGIN-FACTORY" })
        EXPECT_EQ (module.entry->get_factory (unknown), nullptr) << unknown;
}

TEST (ClapModule, DescribesExactlyOnePlugin)
{
    auto* factory = sharedModule().factory();
    ASSERT_NE (factory, nullptr);

    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);

    EXPECT_EQ (descriptor->clap_version.major, 1u);
    EXPECT_EQ (descriptor->clap_version.minor, 2u);
    EXPECT_EQ (descriptor->clap_version.revision, 7u);
    EXPECT_STREQ (descriptor->id, "com.quorlaneworks.vexmore");
    EXPECT_STREQ (descriptor->name, "vexmore");
    EXPECT_STREQ (descriptor->vendor, "Quorlane Works");
    EXPECT_STREQ (descriptor->version, "1.4.1");

    // Optional strings are present, empty rather than missing.
    for (auto* optional : { descriptor->url, descriptor->manual_url, descriptor->support_url, descriptor->description })
        EXPECT_NE (optional, nullptr);

    EXPECT_EQ (featuresOf (*descriptor), (std::vector<std::string> { "instrument", "sampler", "glitch", "random" }));

    // The descriptor is the module's, unchanged from one call to the next.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 0), descriptor);
}

TEST (ClapModule, CreatesOnlyItsOwnPluginForACompatibleHost)
{
    auto* factory = sharedModule().factory();
    ASSERT_NE (factory, nullptr);

    Host host;
    EXPECT_EQ (factory->create_plugin (factory, host.clapHost(), "com.quorlaneworks.other"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, host.clapHost(), ""), nullptr);

    // A host of the unstable 0.x era is refused.
    auto oldHost = *host.clapHost();
    oldHost.clap_version = { 0, 19, 0 };
    EXPECT_EQ (factory->create_plugin (factory, &oldHost, "com.quorlaneworks.vexmore"), nullptr);

    // Creating asks nothing of the host; that starts with init.
    auto* plugin = factory->create_plugin (factory, host.clapHost(), "com.quorlaneworks.vexmore");
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (host.extensionsAsked().empty());
    EXPECT_EQ (host.callbackRequests.load(), 0);
    EXPECT_EQ (plugin->desc, factory->get_plugin_descriptor (factory, 0));

    // A host may destroy an instance it never initialised.
    plugin->destroy (plugin);
}

int main (int argc, char** argv)
{
    return runAll (argc, argv);
}
