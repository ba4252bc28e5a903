#pragma once

#include <juce_graphics/juce_graphics.h>

struct FT_FaceRec_;

namespace qlw
{
/** A typeface read by FreeType straight from font data compiled into the module.
    JUCE's own loader for in-memory fonts first builds its list of every font
    installed on the system (opening each file), which costs the first opening
    of the window up to a hundred milliseconds and is never used: the kit draws
    only its own fonts. The outlines, advances and kerning are read exactly as
    JUCE's loader reads them, so text draws the same pixels. The data must
    outlive the typeface (embedded data does). */
class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    EmbeddedTypeface (const void* data, size_t size);
    ~EmbeddedTypeface() override;

    /** False when FreeType could not read the data; such a typeface has no glyphs. */
    bool isValid() const noexcept { return face != nullptr; }

    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    struct Library;
    void addKerning (juce::uint32 character, juce::uint32 glyphIndex);

    juce::ReferenceCountedObjectPtr<Library> library;
    FT_FaceRec_* face = nullptr;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypeface)
};

} // namespace qlw
