#pragma once

#include "qlw/graphics/SkinPicture.h"
#include "qlw/layout/LayoutHelper.h"

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
/** What the amplitude, filter and pitch editors share: the skin layout store,
    the envelope picture of a row and the time text of the envelope knobs.
    Message thread only. */
class EditorBase : public juce::Component
{
public:
    EditorBase();
    ~EditorBase() override;

    /** Switches on the value popups of the editor's knobs; the window calls it
        once, right after adding the editor. */
    virtual void setupSliderPopups() = 0;

    /** Draws the axes of the envelope view and returns the area inside them. */
    juce::Rectangle<int> drawEnvelopeFrame (juce::Graphics& g, double scale);

    /** Fills the envelope shape with the colour the caller has set, then marks
        the stage edges with dashed lines. */
    void drawEnvelope (juce::Graphics& g, juce::Rectangle<int> area, int attackWidth, int holdWidth,
                       int decayWidth, double sustainLevel, int sustainWidth);

    /** Stage widths of an envelope inside an area of the given width. */
    struct EnvelopeWidths
    {
        int attack = 0, hold = 0, decay = 0, sustain = 0;
    };

    /** A fixed-length row's stages are fractions of the step; a free-time row's
        are times, shown in proportion to their sum. A free row whose stages are
        all zero (a loaded preset can hold one) is an instant envelope. */
    static EnvelopeWidths getEnvelopeWidths (bool fixedLength, double attack, double hold, double decay,
                                             double release, int width);

    /** The fill colour of the envelope: orange for fixed-length rows, its hue
        turned for free-time rows. */
    static juce::Colour getEnvelopeColour (bool fixedLength);

    /** Frame and shape of one row's envelope, as every step editor shows it. */
    void drawEnvelopeView (juce::Graphics& g, double scale, bool fixedLength, double attack, double hold,
                           double decay, double sustain, double release);

    /** Where the heading ("Filter", "Pitch"...) is centred, at a UI scale. */
    juce::Rectangle<int> getHeadingArea (double scale) const;

    /** 50.0ms below 0.2 seconds, 0.25s from there on. */
    static juce::String timeToText (double seconds);

protected:
    /** A continuous knob of the step editors: range, default for a double click
        or an Alt-click, ring of dots and value text. Not bound to a parameter. */
    static void configureKnob (juce::Slider& knob, double minimum, double maximum, double defaultValue,
                               int markers, int markerStyle, std::function<juce::String (double)> valueText);


    /** What every step editor paints under its controls: the background, the
        skin's panel picture and the heading in the lower half and, unless exactly
        one row is selected, "No <noun> row selected" or "Multiple <noun> rows
        selected" in the upper half. The amplitude editor stretches the picture
        to the lower half; the others draw it at its own size. */
    void paintFrame (juce::Graphics& g, double scale, const juce::String& skinName, const juce::String& heading,
                     const juce::String& rowNoun, bool singleRow, bool severalRows, bool stretchPanelToHalf);

    /** The five envelope knobs every step editor has. */
    struct EnvelopeKnobs
    {
        juce::Slider& attack;
        juce::Slider& hold;
        juce::Slider& decay;
        juce::Slider& sustain;
        juce::Slider& release;

        /** Ranges and defaults of the stages; the timed stages show stageText
            (a fraction of the step or a time, after the row's type). */
        void configure (const std::function<juce::String (double)>& stageText,
                        const std::function<juce::String (double)>& sustainText) const;

        /** Each knob writes through its setter; a timed stage first keeps a
            fixed-length row within the step. */
        void onChange (std::function<bool()> rowIsFixedLength, std::function<void (double)> setAttack,
                       std::function<void (double)> setHold, std::function<void (double)> setDecay,
                       std::function<void (double)> setSustain, std::function<void (double)> setRelease) const;

        /** The stages of a shown row, set without writing them back. */
        template <typename Row>
        void show (const Row& row) const
        {
            attack.setValue (row.attack, juce::dontSendNotification);
            hold.setValue (row.hold, juce::dontSendNotification);
            decay.setValue (row.decay, juce::dontSendNotification);
            sustain.setValue (row.sustain, juce::dontSendNotification);
            release.setValue (row.release, juce::dontSendNotification);
        }

        /** The timed stages of a fixed-length row share the step: a stage turned
            up past what the other three leave is set back to the rest. */
        void limit (juce::Slider& changed) const;
    };

    /** The skin's "lower_panel.png" at the size `sizeFor` gives for the
        picture's own, drawn as it is: read once per skin and size (`sizeKey`
        names the size), as the editors lay out at every Controller broadcast and
        decoding or resampling there would stall every edit. */
    const juce::Image& getPanelImage (const juce::String& skinName, const juce::String& sizeKey,
                                      const qlw::SkinPicture::SizeFor& sizeFor);

    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

private:
    juce::Image panelImage;
    juce::String panelKey; // the skin and size panelImage was read for
    bool panelRead = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorBase)
};
} // namespace vxm
