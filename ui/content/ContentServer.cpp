/*
 * Builds the version and archive URLs from one base address; without an address both are empty,
 * and ContentRequest::fetch fails on an empty URL.
 */
#include "ui/content/ContentServer.h"

#ifndef VEXMORE_CONTENT_SERVER
 #define VEXMORE_CONTENT_SERVER ""
#endif

namespace vxm
{
ContentServer ContentServer::configured()
{
    const juce::String address (VEXMORE_CONTENT_SERVER);
    return ContentServer (isSecureAddress (address) ? address : juce::String());
}

// Slashes at the end are cut so the paths appended later never start with two.
ContentServer::ContentServer (const juce::String& baseAddress)
    : base (baseAddress.trim().trimCharactersAtEnd ("/"))
{
}

bool ContentServer::isSecureAddress (const juce::String& address)
{
    return address.startsWith ("https://") && address.length() > 8
        && ! address.containsAnyOf (" \t\r\n\"'\\");
}

juce::URL ContentServer::getVersionQuery() const
{
    return isAvailable() ? juce::URL (base + "/key/vxmFactoryVersion") : juce::URL();
}

juce::URL ContentServer::getArchive() const
{
    return isAvailable() ? juce::URL (base + "/public/vexmore_Factory_Content.zip") : juce::URL();
}
} // namespace vxm
