#pragma once

#include "plugin/clap/ClapAbi.h"

namespace vxm::clap
{
/** The module's one plug-in descriptor; it lives as long as the module. */
const clap_plugin_descriptor& pluginDescriptor();
} // namespace vxm::clap
