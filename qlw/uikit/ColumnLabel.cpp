#include "qlw/uikit/ColumnLabel.h"

#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

#include <vector>

namespace qlw
{
namespace
{
// Shrinking goes down in steps this fine, in pixels of text height.
constexpr float heightStep = 0.25f;

/** `text` cut at its end, an ellipsis added, to fit `width`. */
juce::String cutToWidth (const juce::String& text, const juce::Font& font, float width)
{
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    for (auto kept = text.trimEnd(); kept.isNotEmpty(); kept = kept.dropLastCharacters (1).trimEnd())
        if (Utils::getTextWidth (kept + ellipsis, font) <= width)
            return kept + ellipsis;
    return Utils::getTextWidth (ellipsis, font) <= width ? ellipsis : juce::String();
}

/** The heights a text is tried at, largest first, the last one exactly `smallest`. */
std::vector<float> heightsFrom (float largest, float smallest)
{
    std::vector<float> heights;
    for (auto h = largest; h > smallest; h -= heightStep)
        heights.push_back (h);
    heights.push_back (smallest);
    return heights;
}

/** The words of `text` on at most `rows` lines no wider than `width`,
    broken only at spaces. Where they do not all fit (more lines, or a word
    wider than a line), the last line takes what is left, cut short. */
ColumnLabel::Fit fillRows (const juce::String& text, const juce::Font& font, float width, int rows)
{
    juce::StringArray words;
    words.addTokens (text, " ", {});
    words.removeEmptyStrings();

    ColumnLabel::Fit fit { font, {}, false };
    for (int next = 0; next < words.size(); ++next)
    {
        auto line = words[next];
        if (fit.lines.size() == rows - 1 || Utils::getTextWidth (line, font) > width)
        {
            const auto rest = words.joinIntoString (" ", next);
            fit.cut = Utils::getTextWidth (rest, font) > width;
            fit.lines.add (fit.cut ? cutToWidth (rest, font, width) : rest);
            break;
        }
        while (next + 1 < words.size() && Utils::getTextWidth (line + " " + words[next + 1], font) <= width)
            line << " " << words[++next];
        fit.lines.add (line);
    }
    return fit;
}
} // namespace

ColumnLabel::Fit ColumnLabel::fitText (const juce::String& text, const juce::Font& font, float width, float height)
{
    const auto name = text.trim();
    const auto heights = heightsFrom (font.getHeight(), juce::jmin (font.getHeight(), Fonts::minimumHeight));

    // One line, as large as it fits.
    for (const auto h : heights)
    {
        const auto f = Fonts::sized (font, h);
        if (Utils::getTextWidth (name, f) <= width)
            return { f, juce::StringArray (name), false };
    }

    // Several lines, broken at spaces, as large as they fit; at the minimum
    // what the rows cannot hold is cut off.
    Fit fit;
    for (const auto h : heights)
    {
        const auto f = Fonts::sized (font, h);
        fit = fillRows (name, f, width, juce::jmax (1, (int) (height / f.getHeight())));
        if (! fit.cut)
            break;
    }
    return fit;
}

void ColumnLabel::refit()
{
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    fittedFont = getFont();
    fit = fitText (getText(), fittedFont, area.getWidth(), area.getHeight());
    // Cut short, the whole name is a hover away.
    setTooltip (fit.cut ? getText() : juce::String());
}

void ColumnLabel::resized()
{
    EntryLabel::resized();
    refit();
}

void ColumnLabel::textWasChanged()
{
    EntryLabel::textWasChanged();
    refit();
}

void ColumnLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
        return;

    // The font is set without a word to the label; it is compared here, once a frame.
    if (getFont() != fittedFont)
        refit();

    // The lines hang from the top, each placed across as the label's justification says.
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    juce::Rectangle<float> row (area.getX(), area.getY(), area.getWidth(), fit.font.getHeight());
    const auto across = getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred;
    g.setColour (findColour (textColourId));
    g.setFont (fit.font);
    for (const auto& line : fit.lines)
    {
        g.drawText (line, row, across, false);
        row.translate (0.0f, row.getHeight());
    }
}

} // namespace qlw
