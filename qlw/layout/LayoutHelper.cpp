#include "qlw/layout/LayoutHelper.h"

#include <cmath>

namespace qlw
{

namespace
{
// Skin files are outside input: "nan", "1e300" or a position near INT_MAX
// would overflow the first sum or scaling a view makes of it.
int clampedInt (const juce::String& token)
{
    return (int) juce::jlimit ((juce::int64) -LayoutHelper::maxCoordinate, (juce::int64) LayoutHelper::maxCoordinate,
                               token.getLargeIntValue());
}

double clampedDouble (const juce::String& token)
{
    const auto value = token.getDoubleValue();

    if (std::isnan (value))
        return 0.0;

    return juce::jlimit ((double) -LayoutHelper::maxCoordinate, (double) LayoutHelper::maxCoordinate, value);
}
} // namespace

// "nan", "1e300" or a huge position scaled up must come out as some pixel
// count, not as an undefined conversion to int. The bound keeps a right or
// bottom edge (and its display scaling) inside int.
int LayoutHelper::toPixels (double value) noexcept
{
    constexpr double limit = 1 << 24;

    if (std::isnan (value))
        return 0;

    return (int) juce::jlimit (-limit, limit, std::floor (value));
}

LayoutHelper::Entry::Entry (EntryType t, int x, int y, int w, int h) : type (t)
{
    slots[0].i = x;
    slots[1].i = y;
    slots[2].i = w;
    slots[3].i = h;
}

LayoutHelper::Entry::Entry (EntryType t, double x, double y, double w, double h) : type (t)
{
    slots[0].d = x;
    slots[1].d = y;
    slots[2].d = w;
    slots[3].d = h;
}

LayoutHelper::Entry::Entry (EntryType t, double value) : type (t)
{
    slots[0].d = value;
}

LayoutHelper::Entry::Entry (EntryType t, juce::Colour colour) : type (t)
{
    slots[0].i = colour.getRed();
    slots[1].i = colour.getGreen();
    slots[2].i = colour.getBlue();
    slots[3].i = colour.getAlpha();
}

LayoutHelper::Entry::Entry (EntryType t) : type (t)
{
}

LayoutHelper::LayoutHelper (const juce::File& file)
{
    load (file);
}

bool LayoutHelper::load (const juce::File& file)
{
    keys.clear();
    entries.clear();
    loadProblem.clear();

    // getChildFile keeps an absolute path as it is and puts a relative one below the folder.
    layoutFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                     .getChildFile (file.getFullPathName());

    // A missing skin file leaves the store empty: the caller decides whether to fall back.
    if (! layoutFile.existsAsFile())
        return false;

    // Every editor opening reads it: its size is measured before a byte is read.
    if (const auto size = layoutFile.getSize(); size > maxFileBytes)
    {
        refuse (size);
        return false;
    }

    // At most one byte past the limit is read, so a file that grew since its
    // size was taken is refused all the same.
    juce::MemoryBlock bytes;
    if (juce::FileInputStream in (layoutFile); in.openedOk())
        in.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes + 1);

    return read (bytes.getData(), bytes.getSize());
}

bool LayoutHelper::read (const void* data, size_t numBytes)
{
    keys.clear();
    entries.clear();
    loadProblem.clear();

    if (numBytes > (size_t) maxFileBytes)
    {
        refuse ((juce::int64) numBytes);
        return false;
    }

    parse (juce::String::createStringFromData (data, (int) numBytes));
    return true;
}

void LayoutHelper::refuse (juce::int64 size)
{
    loadProblem = "The layout file holds " + juce::File::descriptionOfSizeInBytes (size) + "; at most "
                  + juce::File::descriptionOfSizeInBytes (maxFileBytes) + " can be read.";
}

void LayoutHelper::parse (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // Single spaces separate tokens; two in a row make an empty token.
        const auto tokens = juce::StringArray::fromTokens (line, " ", "");

        if (tokens.isEmpty())
            continue;

        const auto& keyword = tokens[1];
        std::unique_ptr<Entry> entry;

        if (keyword == "pos")
        {
            entry = std::make_unique<Entry> (Position, clampedInt (tokens[2]), clampedInt (tokens[3]),
                                             clampedInt (tokens[4]), clampedInt (tokens[5]));
        }
        else if (keyword == "ratio")
        {
            entry = std::make_unique<Entry> (Ratio, clampedDouble (tokens[2]), clampedDouble (tokens[3]),
                                             clampedDouble (tokens[4]), clampedDouble (tokens[5]));
        }
        else if (keyword == "value")
        {
            entry = std::make_unique<Entry> (Value, clampedDouble (tokens[2]));
        }
        else if (keyword == "colour")
        {
            auto component = [&tokens] (int index) { return (float) juce::jlimit (0, 255, tokens[index].getIntValue()) / 255.0f; };
            entry = std::make_unique<Entry> (Colour, juce::Colour::fromFloatRGBA (component (2), component (3),
                                                                                   component (4), component (5)));
        }
        else if (keyword == "string")
        {
            // Texts with spaces are written with %20; later tokens are not part of the text.
            entry = std::make_unique<Entry> (Text);
            entry->text = tokens[2].replace ("%20", " ");
        }
        else if (keyword == "switch")
        {
            entry = std::make_unique<Entry> (Switch);
            entry->slots[0].i = tokens[2] == "on" ? 1 : 0;
        }
        else
        {
            continue;
        }

        keys[tokens[0].hashCode64()] = entry.get();
        entries.add (entry.release());
    }
}

const LayoutHelper::Entry* LayoutHelper::find (const juce::String& key, EntryType type) const
{
    const auto found = keys.find (key.hashCode64());

    if (found == keys.end() || found->second->type != type)
        return nullptr;

    return found->second;
}

juce::Rectangle<int> LayoutHelper::getPosition (const juce::String& key, juce::Rectangle<int> fallback) const
{
    if (auto* entry = find (key, Position))
        return { entry->slots[0].i, entry->slots[1].i, entry->slots[2].i, entry->slots[3].i };

    return fallback;
}

juce::Rectangle<double> LayoutHelper::getRatio (const juce::String& key, juce::Rectangle<double> fallback) const
{
    if (auto* entry = find (key, Ratio))
        return { entry->slots[0].d, entry->slots[1].d, entry->slots[2].d, entry->slots[3].d };

    return fallback;
}

float LayoutHelper::getValue (const juce::String& key, float fallback) const
{
    if (auto* entry = find (key, Value))
        return (float) entry->slots[0].d;

    return fallback;
}

double LayoutHelper::getValue (const juce::String& key, double fallback) const
{
    if (auto* entry = find (key, Value))
        return entry->slots[0].d;

    return fallback;
}

juce::String LayoutHelper::getString (const juce::String& key) const
{
    if (auto* entry = find (key, Text))
        return entry->text;

    return {};
}

juce::Colour LayoutHelper::getColour (const juce::String& key) const
{
    if (auto* entry = find (key, Colour))
        return juce::Colour ((juce::uint8) entry->slots[0].i, (juce::uint8) entry->slots[1].i,
                             (juce::uint8) entry->slots[2].i, (juce::uint8) entry->slots[3].i);

    return juce::Colours::transparentBlack;
}

bool LayoutHelper::getSwitch (const juce::String& key) const
{
    if (auto* entry = find (key, Switch))
        return entry->slots[0].i != 0;

    return false;
}

void LayoutHelper::setBoundsScaled (juce::Component& component, const juce::String& key, double scale) const
{
    const auto r = getPosition (key, { 0, 0, 100, 100 });
    auto scaled = [scale] (int v) { return toPixels ((double) v * scale); };

    component.setBounds (scaled (r.getX()), scaled (r.getY()), scaled (r.getWidth()), scaled (r.getHeight()));
}

void LayoutHelper::setBoundsScaled (juce::Component& component, double scale) const
{
    setBoundsScaled (component, component.getComponentID(), scale);
}

void LayoutHelper::setBoundsFromKey (juce::Component& component, const juce::String& key, double scale) const
{
    setBoundsScaled (component, key, scale);
}

void LayoutHelper::setBoundsRelative (juce::Component& component, const juce::String& key) const
{
    auto* parent = component.getParentComponent();

    if (parent == nullptr)
        return;

    const auto r = getRatio (key, { 0.0, 0.0, 1.0, 1.0 });
    const auto pw = (double) parent->getWidth();
    const auto ph = (double) parent->getHeight();

    component.setBounds (toPixels (pw * r.getX()), toPixels (ph * r.getY()),
                         toPixels (pw * r.getWidth()), toPixels (ph * r.getHeight()));
}

void LayoutHelper::setBoundsRelative (juce::Component& component) const
{
    setBoundsRelative (component, component.getComponentID());
}

} // namespace qlw
