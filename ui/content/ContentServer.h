#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** The maker's web server that holds the factory-content pack: a plain-text
    version query and the pack's zip archive, both below one base address. */
class ContentServer
{
public:
    /** The server this build was configured with. A build configured without
        an address, or with one that is not https, has none. */
    static ContentServer configured();

    /** A server at the given base address; an empty address means none. */
    explicit ContentServer (const juce::String& baseAddress = {});

    /** False for a build that has no content server to ask. */
    bool isAvailable() const noexcept { return base.isNotEmpty(); }

    /** The plain-text reply holding the current pack version. */
    juce::URL getVersionQuery() const;

    /** The pack as one zip archive, laid out relative to the content folder. */
    juce::URL getArchive() const;

    /** True for an address the product may be configured with. */
    static bool isSecureAddress (const juce::String& address);

private:
    juce::String base;
};
} // namespace vxm
