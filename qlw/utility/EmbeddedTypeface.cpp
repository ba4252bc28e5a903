/*
 * Turns font data held in memory into JUCE glyphs, one character at a time as they are asked for.
 * The constructor opens a FreeType face on the shared library, and a failure leaves the face null,
 * which the later calls check. loadGlyphIfPossible fetches an outline in font units, has it
 * converted to a path, adds it with its advance, then adds its kerning. Outline, advance and
 * kerning are all divided by ascender minus descender, so they stay in proportion.
 */
#include "qlw/utility/EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qlw
{
/** One FreeType library for all the kit's typefaces; each typeface holds it, so
    it goes only after the last face made with it. */
struct EmbeddedTypeface::Library : juce::ReferenceCountedObject
{
    Library()
    {
        // A null handle marks a failed start; the typeface constructor tests it before opening a
        // face.
        if (FT_Init_FreeType (&handle) != 0)
            handle = nullptr;
    }

    ~Library() override
    {
        if (handle != nullptr)
            FT_Done_FreeType (handle);
    }

    static juce::ReferenceCountedObjectPtr<Library> get()
    {
        // The static keeps one reference and each typeface another, so the order in which they go
        // at exit does not matter.
        static const juce::ReferenceCountedObjectPtr<Library> shared (new Library());
        return shared;
    }

    FT_Library handle = nullptr;
};

namespace
{
/** The glyph's outline as a path, in units of the face's height (ascender minus
    descender), y downwards: the same conversion, point for point, as JUCE's
    own FreeType typeface makes. */
bool outlineToPath (juce::Path& path, const FT_Outline& outline, float scaleX)
{
    // Font units count y upwards and paths count it downwards, hence the sign.
    const auto scaleY = -scaleX;
    const auto* contours = outline.contours;
    const auto* tags = outline.tags;
    const auto* points = outline.points;

    for (int c = 0; c < outline.n_contours; ++c)
    {
        // contours[c] is the index of a contour's last point: ends of 3 and 7 give points 0 to 3
        // and 4 to 7.
        const int first = c == 0 ? 0 : contours[c - 1] + 1;
        const int last = contours[c];

        for (int p = first; p <= last; ++p)
        {
            const auto x = scaleX * (float) points[p].x;
            const auto y = scaleY * (float) points[p].y;

            if (p == first)
            {
                if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
                {
                    // A contour that starts off the curve starts half-way to its last point.
                    auto x2 = scaleX * (float) points[last].x;
                    auto y2 = scaleY * (float) points[last].y;

                    // A last point on the curve is itself the start; the midpoint is needed only
                    // between two off-curve points.
                    if (FT_CURVE_TAG (tags[last]) != FT_CURVE_TAG_ON)
                    {
                        x2 = (x + x2) * 0.5f;
                        y2 = (y + y2) * 0.5f;
                    }

                    path.startNewSubPath (x2, y2);
                }
                else
                {
                    path.startNewSubPath (x, y);
                }
            }

            if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_ON)
            {
                if (p != first)
                    path.lineTo (x, y);
            }
            else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
            {
                const int next = p == last ? first : p + 1;
                auto x2 = scaleX * (float) points[next].x;
                auto y2 = scaleY * (float) points[next].y;

                // Two control points in a row imply a curve point midway: controls at x 10 and 20
                // end this curve at 15, and the second control then starts its own. An on-curve
                // neighbour is the end of this curve, so it is stepped over.
                if (FT_CURVE_TAG (tags[next]) == FT_CURVE_TAG_CONIC)
                {
                    x2 = (x + x2) * 0.5f;
                    y2 = (y + y2) * 0.5f;
                }
                else
                {
                    ++p;
                }

                path.quadraticTo (x, y, x2, y2);
            }
            else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CUBIC)
            {
                const int next1 = p + 1;
                const int next2 = p == last - 1 ? first : p + 2;

                // A cubic needs a second control and an on-curve end, which may be the contour's
                // first point. Testing p against last first keeps next1 inside the contour.
                if (p >= last || FT_CURVE_TAG (tags[next1]) != FT_CURVE_TAG_CUBIC
                    || FT_CURVE_TAG (tags[next2]) != FT_CURVE_TAG_ON)
                    return false;

                path.cubicTo (x, y, scaleX * (float) points[next1].x, scaleY * (float) points[next1].y,
                              scaleX * (float) points[next2].x, scaleY * (float) points[next2].y);
                // With the loop's own step this passes all three points of the curve.
                p += 2;
            }
        }

        path.closeSubPath();
    }

    return true;
}
} // namespace

EmbeddedTypeface::EmbeddedTypeface (const void* data, size_t size)
    : library (Library::get())
{
    FT_Face loaded = nullptr;

    if (library->handle == nullptr || data == nullptr
        || FT_New_Memory_Face (library->handle, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &loaded) != 0)
        return;

    face = loaded;
    // The ascent is a share of the height: an ascender of 800 and a descender of -200 give 0.8.
    setCharacteristics (loaded->family_name, loaded->style_name,
                        (float) loaded->ascender / (float) (loaded->ascender - loaded->descender), L' ');
}

EmbeddedTypeface::~EmbeddedTypeface()
{
    // The face must be closed while `library` is still held; members are released only after this
    // body.
    if (face != nullptr)
        FT_Done_Face (face);
}

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (face == nullptr)
        return false;

    auto* f = face;
    // A character the font lacks gives index 0, the missing-glyph shape, so it is loaded like the
    // others.
    const auto glyphIndex = FT_Get_Char_Index (f, (FT_ULong) character);

    if (FT_Load_Glyph (f, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
        || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    const auto scale = 1.0f / (float) (f->ascender - f->descender);
    juce::Path shape;

    if (! outlineToPath (shape, f->glyph->outline, scale))
        return false;

    // The glyph has to be added before its kerning, since a pair can only be attached to a glyph
    // that exists.
    addGlyph (character, shape, (float) f->glyph->metrics.horiAdvance * scale);

    if ((f->face_flags & FT_FACE_FLAG_KERNING) != 0)
        addKerning ((juce::uint32) character, glyphIndex);

    return true;
}

void EmbeddedTypeface::addKerning (juce::uint32 character, juce::uint32 glyphIndex)
{
    auto* f = face;
    const auto height = (float) (f->ascender - f->descender);
    FT_UInt rightGlyph = 0;
    auto rightCharacter = FT_Get_First_Char (f, &rightGlyph);

    // FreeType reports glyph 0 at the end of the character map. Every mapped character is tried as
    // the right-hand neighbour, whether or not its own glyph is loaded yet.
    while (rightGlyph != 0)
    {
        FT_Vector kerning;

        if (FT_Get_Kerning (f, glyphIndex, rightGlyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
            addKerningPair ((juce::juce_wchar) character, (juce::juce_wchar) rightCharacter, (float) kerning.x / height);

        rightCharacter = FT_Get_Next_Char (f, rightCharacter, &rightGlyph);
    }
}

} // namespace qlw
