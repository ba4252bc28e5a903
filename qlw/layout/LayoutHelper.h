#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace qlw
{

// The skin layout store: the typed entries of a skin's "layout.data", looked up by key.
// Message thread only; it has no lock of its own.
class LayoutHelper
{
public:
    enum EntryType
    {
        Position = 0,
        Ratio = 1,
        Value = 2,
        Text = 3,
        Colour = 4,
        Switch = 5
    };

    struct Entry
    {
        Entry (EntryType t, int x, int y, int w, int h);
        Entry (EntryType t, double x, double y, double w, double h);
        Entry (EntryType t, double value);
        Entry (EntryType t, juce::Colour colour);
        explicit Entry (EntryType t);

        union Slot
        {
            juce::int32 i;
            double d;
        };

        EntryType type;
        Slot slots[4] {};
        juce::String text;
    };

    /** The largest magnitude a position or value from a layout file keeps:
        many times any window side, yet far from where scaling it or adding
        two of them would leave int. Larger values are clamped as they are read. */
    static constexpr int maxCoordinate = 1 << 16;

    /** A layout value times the UI scale as whole pixels, whatever the value
        (NaN gives 0), for views that scale what they read. */
    static int toPixels (double value) noexcept;

    LayoutHelper() = default;
    explicit LayoutHelper (const juce::File& file);

    /** The largest layout file read: forty times the built-in layout, and
        read, split and stored in a fraction of a second. */
    static constexpr juce::int64 maxFileBytes = 256 * 1024;

    // Empties the store, then reads the file when it exists. A relative path is taken
    // below the user application-data folder. False, leaving the store empty,
    // when the file is missing or refused; getLoadProblem then says why.
    bool load (const juce::File& file);

    /** What load does with the file's bytes: empties the store, then refuses
        more than maxFileBytes (false; getLoadProblem says why) or reads them
        as layout text. */
    bool read (const void* data, size_t numBytes);

    // Adds the entries of layout text to what the store holds; a later line of a key wins.
    void parse (const juce::String& text);

    // Absent keys, or keys holding an entry of another kind, give the fallback
    // (transparent black, the empty text and off for the getters without one).
    juce::Rectangle<int> getPosition (const juce::String& key, juce::Rectangle<int> fallback) const;
    juce::Rectangle<double> getRatio (const juce::String& key, juce::Rectangle<double> fallback) const;
    float getValue (const juce::String& key, float fallback) const;
    double getValue (const juce::String& key, double fallback) const;
    juce::String getString (const juce::String& key) const;
    juce::Colour getColour (const juce::String& key) const;
    bool getSwitch (const juce::String& key) const;

    // Bounds from a keyed rectangle times scale, each of the four values floored on its own.
    void setBoundsScaled (juce::Component& component, const juce::String& key, double scale) const;
    void setBoundsScaled (juce::Component& component, double scale) const;
    void setBoundsFromKey (juce::Component& component, const juce::String& key, double scale) const;

    // Bounds as fractions of the parent's size; without a parent nothing changes.
    void setBoundsRelative (juce::Component& component, const juce::String& key) const;
    void setBoundsRelative (juce::Component& component) const;

    const juce::File& getLayoutFile() const noexcept { return layoutFile; }

    /** Why the last load refused its file, for the musician; empty when it did not. */
    const juce::String& getLoadProblem() const noexcept { return loadProblem; }
    int getNumKeys() const noexcept { return (int) keys.size(); }

private:
    const Entry* find (const juce::String& key, EntryType type) const;
    void refuse (juce::int64 size);

    // Keyed by juce::String::hashCode64 of the key text.
    std::map<juce::int64, Entry*> keys;
    // Owns every entry since the last load, including those a later line replaced in the map.
    juce::OwnedArray<Entry> entries;
    juce::File layoutFile;
    juce::String loadProblem;

    JUCE_DECLARE_NON_COPYABLE (LayoutHelper)
};

// The process-wide holder of one store. Take it through
// juce::SharedResourcePointer<LayoutHelperWrapper<Processor>>, so every plug-in
// instance in the host process reads the same skin.
template <typename ProcessorType>
class LayoutHelperWrapper
{
public:
    bool loadFromFile (const juce::File& file) { return layout.load (file); }
    void loadFromText (const juce::String& text) { layout.parse (text); }

    juce::Colour getColour (const juce::String& key) const { return layout.getColour (key); }
    juce::Rectangle<int> getPosition (const juce::String& key, juce::Rectangle<int> fallback) const
    {
        return layout.getPosition (key, fallback);
    }
    juce::Rectangle<double> getRatio (const juce::String& key, juce::Rectangle<double> fallback) const
    {
        return layout.getRatio (key, fallback);
    }
    float getValue (const juce::String& key, float fallback) const { return layout.getValue (key, fallback); }
    bool getSwitch (const juce::String& key) const { return layout.getSwitch (key); }

    void setBoundsFromKey (juce::Component& component, const juce::String& key, double scale) const
    {
        layout.setBoundsFromKey (component, key, scale);
    }

    LayoutHelper& getLayoutHelper() noexcept { return layout; }
    const LayoutHelper& getLayoutHelper() const noexcept { return layout; }

private:
    LayoutHelper layout;
};

} // namespace qlw
