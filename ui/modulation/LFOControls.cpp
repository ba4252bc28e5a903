/*
 * Shows the LFO section: a row of tabs, one page of controls for an LFO, and the modulation matrix
 * as page 0. The constructor builds the controls of all LFOs at once and resized stacks them in
 * the same places, so changing page is a matter of visibility alone. currentPage ties the parts
 * together: showPage sets it, and paint, mouseUp and the timer read it to find the LFO in view.
 * Values travel through parameter attachments, while labels, scales and shape icons are painted by
 * hand. The timer advances the icons and looks for changed values to redraw.
 */
#include "ui/modulation/LFOControls.h"

#include "engine/Player.h"
#include "model/Controller.h"
#include "plugin/VexmoreShared.h"
#include "qlw/uikit/HorizontalMultiSwitch.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "ui/EditorHost.h"

#include <cmath>

namespace vxm
{
namespace
{
// The order matters: the constructor turns a tab's index k into page k + 1, and the tab at index
// numLfos, the matrix, into page 0.
const juce::StringArray tabTexts { "LFO1", "LFO2", "LFO3", "LFO4", "LFO5", "Mod. Matrix" };
// Indexed by the shape slider's value, which counts from 0; the icon numbers in paint count from
// 1.
const juce::StringArray shapeNames { "Sine", "Triangle", "Square", "Saw", "S&H" };

// The ends of a knob's travel (lower left, lower right) and its centre, as
// angles of sin/cos from straight down.
constexpr double travelStart = 5.4977875;
// Whole turns do not matter to sin and cos. This is 765 degrees, the same direction as 45, so both
// are about 0.71 and, with y growing downward, the point is lower right. travelStart is 315
// degrees, where the sine turns negative: lower left.
constexpr double travelEnd = 13.351769;
// Here the sine is 0 and the cosine -1, which is straight up.
constexpr double travelCentre = juce::MathConstants<double>::pi;

constexpr int iconSpacing = 30;          // skin units between shape icons
constexpr int iconTicksPerSecond = 15;
constexpr int iconPhaseStep = 750;       // of 32768 per tick: a cycle in about 2.9 s
// A phase from 0 to 32767 divided by this gives 0 to 9, so the random icon has ten patterns in a
// cycle and holds each for four or five ticks.
constexpr int randomIconPhaseDivisor = 3277;

// Drops the fraction before the pixel conversion: 33 units at scale 0.75 are 24.75 and go on as
// 24.
int scaled (double value, double s) { return qlw::LayoutHelper::toPixels (std::trunc (value * s)); }

/** Where "2 Bars" and "Triplet" go, the upper ends of the speed knob's scale,
    from their boxes in the layout (one right-aligned, one left-aligned). At
    the small sizes the texts stop shrinking at the readable minimum while the
    knobs keep shrinking, so "2 Bars" would run onto the Amount knob beside it.
    It then moves by the fewest pixels (toward the speed knob before up) that
    clear the Amount knob's round, the speed knob's own round and scale, and
    the neighbours' boxes, and "Triplet" rises with it: the pair stays level,
    each at its end of the speed knob's scale, rather than "2 Bars" drifting
    up beside the Sync switch as if it were its other word. Where no move
    clears everything, the layout's boxes. */
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> placeUpperSyncNames (
    const juce::Font& font, juce::Rectangle<int> twoBars, juce::Rectangle<int> triplet, double m, double s,
    juce::Rectangle<float> amountKnob, juce::Rectangle<float> speedKnob, std::initializer_list<juce::Rectangle<float>> neighbours)
{
    // Without both knobs there is nothing to measure against, so the layout's boxes stand.
    if (amountKnob.isEmpty() || speedKnob.isEmpty())
        return { twoBars, triplet };

    // Where the letters lie: figures and capitals, no descenders.
    const auto letters = [&font] (juce::Rectangle<int> placed, float width, bool rightAligned)
    {
        // Works out the ink and not the whole box, which is far wider than the text. The vertical
        // start matches text centred in the box, and the height stops at the baseline.
        const auto p = placed.toFloat();
        return juce::Rectangle<float> (rightAligned ? p.getRight() - width : p.getX(), p.getCentreY() - font.getHeight() / 2.0f,
                                       width, font.getAscent());
    };
    const auto twoBarsWidth = qlw::Utils::getTextWidth ("2 Bars", font);
    const auto tripletWidth = qlw::Utils::getTextWidth ("Triplet", font);

    // The knob pictures' rounds, the Amount knob's shadow included, and the
    // speed knob's dashed scale with its stroke; each with a gap of air.
    const auto amountReach = 0.445f * amountKnob.getWidth() + 3.0f;
    // The second term follows the scale that drawSyncDecoration draws: 0.955 is half of its 1.91
    // diameter factor, and 0.75 is half of its 1.5 stroke width. Change them together.
    const auto speedReach = juce::jmax (0.4f * speedKnob.getWidth(), (float) (0.955 * m * s + 0.75 * s)) + 1.5f;
    // Measures from the centre to the nearest point of the text's rectangle. A centre inside the
    // rectangle gives distance 0, so an overlap counts as not clear.
    const auto clearOf = [] (juce::Rectangle<float> ink, juce::Point<float> centre, float reach)
    { return ink.getConstrainedPoint (centre).getDistanceFrom (centre) >= reach; };
    // An empty rectangle stands for a control that does not exist and blocks nothing.
    const auto offNeighbours = [&] (juce::Rectangle<float> ink)
    {
        for (const auto& neighbour : neighbours)
            if (! neighbour.isEmpty() && neighbour.expanded (1.5f).intersects (ink))
                return false;
        return true;
    };

    // "2 Bars" may move right until its right edge meets the speed knob's centre line. If the
    // layout already puts it further right, the limit is 0 and it can just rise.
    const auto maxShift = juce::jmax (0, juce::roundToInt (speedKnob.getCentreX()) - twoBars.getRight());
    const auto maxRise = 2 * twoBars.getHeight();
    // Tries places in order of total distance, and sideways before upward within one distance. For
    // 2 pixels the order is (2, 0), (1, 1), (0, 2) as shift and rise. Distance 0 comes first, so
    // the layout's own place wins whenever it is clear.
    for (int moved = 0; moved <= maxShift + maxRise; ++moved)
        for (int rise = 0; rise <= juce::jmin (moved, maxRise); ++rise)
        {
            const auto shift = moved - rise;
            // Skips the sideways moves beyond the limit: with maxShift 1, distance 2 starts at (1,
            // 1).
            if (shift > maxShift)
                continue;
            // Up is negative y. "Triplet" takes the same rise but no shift, which keeps the two
            // names level.
            const auto placedBars = twoBars.translated (shift, -rise);
            const auto placedTriplet = triplet.translated (0, -rise);
            const auto barsInk = letters (placedBars, twoBarsWidth, true);
            const auto tripletInk = letters (placedTriplet, tripletWidth, false);
            if (clearOf (barsInk, amountKnob.getCentre(), amountReach) && clearOf (barsInk, speedKnob.getCentre(), speedReach)
                && clearOf (tripletInk, speedKnob.getCentre(), speedReach) && offNeighbours (barsInk) && offNeighbours (tripletInk))
                return { placedBars, placedTriplet };
        }

    return { twoBars, triplet };
}
} // namespace

LFOControls::LFOControls (juce::AudioProcessorValueTreeState& parameterState, Controller* controllerToUse)
    : state (parameterState), controller (controllerToUse)
{
    for (const auto& text : tabTexts)
        tabs.add (new LFOSelect (text));

    for (auto* tab : tabs)
    {
        tab->setController (controller);
        addAndMakeVisible (tab);
    }

    // Added hidden, as are the LFO controls and the matrix below; showPage decides what is seen.
    addChildComponent (addButton);

    // Only this button stops at ten rows; the matrix itself may add more.
    addButton.onClick = [this]
    {
        if (controller->getModulationState().getNumDestinations() < 10)
            controller->addModulationDestination();
    };

    // k is captured by value, because the click comes long after the loop has ended.
    for (int k = 0; k < tabs.size(); ++k)
        tabs[k]->onClick = [this, k] { showPage (k == numLfos ? 0 : k + 1); };

    for (int n = 1; n <= numLfos; ++n)
    {
        verticalDisplays[(size_t) n - 1] = std::make_unique<LFOvisualisation> (lfoOutputSource (n), false, heardSource());
        addChildComponent (*verticalDisplays[(size_t) n - 1]);
    }

    for (int n = 1; n <= numLfos; ++n)
    {
        auto& set = lfos[(size_t) n - 1];
        // The prefix and the suffixes in createLfoAttachment form the parameter ids, such as
        // "lfo1_speed". Changing either part breaks the link to the parameter.
        createLfoAttachment ("lfo" + juce::String (n), set.speed, set.amount, set.sync, set.shape, set.reset, set.slew,
                             set.unipolar, set.offset);
        set.display = std::make_unique<LFOvisualisation> (lfoOutputSource (n), true, heardSource());
        addChildComponent (*set.display);
    }

    modulationMatrix = std::make_unique<ModMatrixEdit> (controller);
    addChildComponent (*modulationMatrix);

    // showPage uses the matrix, the upright displays and each set's display without null checks,
    // so it has to come after all of them have been made.
    showPage (1);
    // Marks the first tab to match the page just shown, without sending a click that would call
    // showPage again.
    tabs[0]->setToggleState (true, juce::dontSendNotification);

    // JUCE calls this on a change of visibility, so the call here settles the timer for the state
    // the component starts in.
    visibilityChanged();
    controller->getModulationState().addListenerAndNotify (this);
}

LFOControls::~LFOControls()
{
    // Stopped first, so that no tick finds the view partly taken down.
    stopTimer();

    // The knobs hold a plain pointer to popupLookAndFeel, set in createLfoAttachment. JUCE wants
    // it cleared before the look-and-feel goes away.
    for (auto& set : lfos)
        for (auto* knob : set.knobs())
            if (*knob != nullptr && (*knob)->getSlider() != nullptr)
                (*knob)->getSlider()->setLookAndFeel (nullptr);

    controller->getModulationState().removeChangeListener (this);
}

// Fills one LFO's eight slots, then sets up the controls behind them. An attachment may come back
// without a component, slider or button, so the steps after make check for these first.
void LFOControls::createLfoAttachment (const juce::String& prefix, Attachment& speed, Attachment& amount,
                                       Attachment& sync, Attachment& shape, Attachment& reset, Attachment& slew,
                                       Attachment& unipolar, Attachment& offset)
{
    using Kit = qlw::UIKit::ControlParameterAttachment;

    const auto make = [this, &prefix] (Attachment& slot, const char* suffix, int type)
    {
        // prefix + suffix is the whole parameter id; type chooses the kind of control that the
        // attachment creates.
        slot = std::make_unique<Kit> (state, prefix + suffix, type, false);
        if (auto* component = slot->getComponent())
            addChildComponent (component);
    };

    make (speed, "_speed", Kit::smallKnob);
    make (amount, "_amount", Kit::smallKnob);
    make (sync, "_sync", Kit::horizontalSwitch);
    make (shape, "_shape", Kit::horizontalMultiSwitch);
    make (reset, "_reset", Kit::horizontalSwitch);
    make (slew, "_slew", Kit::smallKnob);
    make (unipolar, "_unipolar", Kit::horizontalSwitch);
    make (offset, "_offset", Kit::smallKnob);

    // No undo snapshot may catch a knob half-way through a drag.
    const auto holdUndo = [this] { controller->getUndo().suspended = true; };
    // The flag is a plain bool and not a count: one release ends the hold, however many presses
    // came before.
    const auto releaseUndo = [this] { controller->getUndo().suspended = false; };

    // Meant for slots made as smallKnob, since getSmallKnob() is used without a check of its own
    // once a slider is known to exist.
    const auto setUpKnob = [&] (Attachment& slot, int dots, int markerStyle)
    {
        if (slot == nullptr || slot->getSlider() == nullptr)
            return;

        auto* knob = slot->getSmallKnob();
        // The travel is 855 - 585 = 270 degrees. Without whole turns the ends are 225 and 135,
        // which counted clockwise from the top are lower left and lower right, where paint draws
        // the end marks.
        knob->setAngleRange (585.0, 855.0);
        knob->setNumMarkers (dots);
        knob->setMarkerStyle (markerStyle);
        knob->setLookAndFeel (&popupLookAndFeel);
        knob->onMouseDown = holdUndo;
        knob->onMouseUp = releaseUndo;
    };

    // Amount and offset, whose scales read -100% to 100%, share one marker style; speed and slew,
    // whose scales start at 0, share the other.
    setUpKnob (speed, 19, 2);
    setUpKnob (amount, 19, 5);
    setUpKnob (slew, 15, 2);
    setUpKnob (offset, 15, 5);

    if (offset != nullptr && offset->getSlider() != nullptr)
        offset->getSlider()->setTooltip ("Offset amount");

    if (shape != nullptr && shape->getSlider() != nullptr)
    {
        auto* shapeSwitch = shape->getHorizontalMultiSwitch();
        shapeSwitch->setTooltip ("LFO Shape");
        shapeSwitch->setSliderStyle (juce::Slider::LinearHorizontal);
        // A drag along the shape switch holds back undo snapshots just as a knob does.
        shapeSwitch->onMouseDown = holdUndo;
        shapeSwitch->onMouseUp = releaseUndo;
    }

    for (auto [slot, tooltip] : { std::pair { &sync, "Sync to DAW Tempo" }, std::pair { &reset, "Reset LFO phase at note on" },
                                  std::pair { &unipolar, "Unipolar/BiPolar" } })
        if (*slot != nullptr && (*slot)->getButton() != nullptr)
            (*slot)->getButton()->setTooltip (tooltip);
}

// Returns a function for a display to poll. LFOs are numbered from 1 here and from 0 in the
// player, hence lfo - 1. The function keeps a reference to the player, so the player must outlive
// the display that holds it.
std::function<float()> LFOControls::lfoOutputSource (int lfo) const
{
    if (auto* processor = dynamic_cast<EditorHost*> (controller->getProcessor()))
        return [&player = processor->getPlayer(), index = lfo - 1] { return player.getLfoOutput (index); };

    // With a processor that is not an EditorHost the display gets a constant 0 and needs no
    // special case.
    return [] { return 0.0f; };
}

// Counts as heard when the player plays or the transport runs. Without an EditorHost the answer is
// true, so whoever polls it treats the instrument as active.
std::function<bool()> LFOControls::heardSource() const
{
    if (auto* processor = dynamic_cast<EditorHost*> (controller->getProcessor()))
        return [&player = processor->getPlayer()] { return player.isPlaying() || player.isTransportRunning(); };

    return [] { return true; };
}

float LFOControls::getScale() const
{
    return controller->getUIScale();
}

// One layout entry can carry two points: x and y are the first, width and height the second. An
// entry of 10, 20, 30, 40 gives (10, 20), or (30, 40) when second is true. The result is in skin
// units, not yet scaled.
juce::Point<int> LFOControls::skinPoint (const juce::String& key, bool second) const
{
    const auto position = layout->getPosition (key, {});
    return second ? juce::Point<int> { position.getWidth(), position.getHeight() } : position.getPosition();
}

//==============================================================================
void LFOControls::showPage (int page)
{
    // Page 0 is the matrix and pages 1 to numLfos are the LFOs. Set before the repaint below,
    // because paint picks its content by this value.
    currentPage = page;
    modulationMatrix->setVisible (false);
    addButton.setVisible (false);

    // The upright displays stay up on the LFO pages, whichever LFO is chosen, and are hidden again
    // below for the matrix.
    for (auto& display : verticalDisplays)
        display->setVisible (true);

    // JUCE's test accepts 0 as well. For page 0 no n equals page, so this loop hides the controls
    // of all LFOs before the matrix is shown.
    if (juce::isPositiveAndNotGreaterThan (page, numLfos))
    {
        for (int n = 1; n <= numLfos; ++n)
        {
            auto& set = lfos[(size_t) n - 1];
            for (auto* slot : set.all())
                if (*slot != nullptr)
                    (*slot)->setVisible (n == page);

            set.display->setVisible (n == page);
        }

        if (page == 0)
        {
            modulationMatrix->setVisible (true);
            addButton.setVisible (true);

            for (auto& display : verticalDisplays)
                display->setVisible (false);
        }
    }

    repaint();
}

void LFOControls::setLightKnobs()
{
    // Reads the skin's switch at the time of the call, so a change of skin needs another call.
    const bool light = layout->getSwitch ("LightKnobs");

    for (auto& set : lfos)
        for (auto* knob : set.knobs())
            if (*knob != nullptr && (*knob)->getSlider() != nullptr)
                (*knob)->getSmallKnob()->setLight (light);
}

// The pop-ups get the parent component and two lengths scaled at the time of the call. It should
// run once the view has a parent, and again when the scale changes.
void LFOControls::updateSliderPopups()
{
    const double s = getScale();

    for (auto& set : lfos)
        for (auto* knob : set.knobs())
            if (*knob != nullptr && (*knob)->getSlider() != nullptr)
                qlw::UIKit::setPopupDisplayEnabled (*(*knob)->getSlider(), true, true, getParentComponent(), 2000,
                                                    scaled (208.0, s), scaled (370.0, s));
}

//==============================================================================
void LFOControls::resized()
{
    const double s = getScale();

    // Cut from a fresh copy of the bounds, so the strip for the add button takes no height from
    // the matrix area.
    auto addStrip = getLocalBounds().removeFromBottom (scaled (20.0, s));
    addButton.setBounds (addStrip.removeFromRight (scaled (20.0, s)).translated (-3, -3));
    addButton.setScale ((float) s);

    auto area = getLocalBounds().reduced (scaled (20.0, s), 0);
    auto strip = area.removeFromTop (scaled (40.0, s)).translated (2, -1);
    // Integer division: a strip of 603 pixels gives six tabs of 100, and the 3 left over stay
    // empty at the right.
    const int tabWidth = strip.getWidth() / tabs.size();

    // Neighbouring tabs overlap by a pixel, so their edges read as one line.
    for (int k = 0; k < tabs.size(); ++k)
        tabs[k]->setBounds (strip.removeFromLeft (tabWidth).translated (-k, 0));

    // area has already lost the tab strip, so the matrix begins below it.
    modulationMatrix->setBounds (area.withTrimmedTop (10).reduced (3, 0).translated (-1, -1));

    const auto offset = skinPoint ("lfo_offset_position", false);
    const int knobSize = scaled (layout->getValue ("LFOKnobSize", 80.0f), s);
    const int switchWidth = scaled (layout->getValue ("LFOSwitchWidth", 33.0f), s);
    const int switchHeight = scaled (layout->getValue ("LFOSwitchHeight", 20.0f), s);
    const int shapeWidth = scaled (layout->getValue ("LFOShapeWidth", 139.0f), s);

    // Adds the skin's offset before scaling, so the fraction is dropped once and not for each
    // part.
    const auto at = [&] (juce::Point<int> p) { return juce::Point<int> { scaled (p.x + offset.x, s), scaled (p.y + offset.y, s) }; };
    const auto amountCentre = at (skinPoint ("LFOAmountSpeedPos", false));
    const auto speedCentre = at (skinPoint ("LFOAmountSpeedPos", true));
    const auto resetCorner = at (skinPoint ("LFOResetSyncPos", false));
    const auto syncCorner = at (skinPoint ("LFOResetSyncPos", true));
    const auto shapeCorner = at (skinPoint ("LFOShapeSlewPos", false));
    const auto slewCorner = at (skinPoint ("LFOShapeSlewPos", true));
    const auto offsetCorner = at (skinPoint ("LFOOffsetPos", false));
    // Adding a point moves the rectangle and leaves its size alone.
    const auto unipolar = layout->getPosition ("LFOUniPolarPos", {}) + offset;
    const auto bar = layout->getPosition ("LFOVisualiserPos", {}) + offset;

    const auto scaledRect = [s] (juce::Rectangle<int> r)
    { return juce::Rectangle<int> { scaled (r.getX(), s), scaled (r.getY(), s), scaled (r.getWidth(), s), scaled (r.getHeight(), s) }; };

    // All LFOs get the same bounds, because showPage lets one set be seen at a time. Amount and
    // speed are placed by their centres, the other controls by their top left corners.
    for (auto& set : lfos)
    {
        if (set.amount != nullptr) set.amount->setCentredBounds (amountCentre.x, amountCentre.y, knobSize, knobSize);
        if (set.speed != nullptr) set.speed->setCentredBounds (speedCentre.x, speedCentre.y, knobSize, knobSize);
        if (set.reset != nullptr) set.reset->setBounds (resetCorner.x, resetCorner.y, switchWidth, switchHeight);
        if (set.sync != nullptr) set.sync->setBounds (syncCorner.x, syncCorner.y, switchWidth, switchHeight);
        if (set.shape != nullptr) set.shape->setBounds (shapeCorner.x, shapeCorner.y, shapeWidth, switchHeight);
        if (set.slew != nullptr) set.slew->setBounds (slewCorner.x, slewCorner.y, knobSize, knobSize);
        if (set.offset != nullptr) set.offset->setBounds (offsetCorner.x, offsetCorner.y, knobSize, knobSize);
        if (set.unipolar != nullptr) set.unipolar->setBounds (scaledRect (unipolar));
        // No null check here: the constructor makes a display for each set, unlike the slots
        // above.
        set.display->setBounds (scaledRect (bar));
    }

    const auto upright = layout->getPosition ("VertLFOVisualiserPos", {});
    const auto spacing = layout->getValue ("LFOVisualiserSpacing", 8.0f);

    // Each position is scaled from its full distance, so rounding does not add up. With spacing 8
    // at scale 1.3 and x at 0, the fourth display starts at 31 (24 * 1.3 = 31.2) and not at 3 * 10
    // = 30.
    for (int n = 1; n <= numLfos; ++n)
        verticalDisplays[(size_t) n - 1]->setBounds (scaled (upright.getX() + (n - 1) * spacing, s), scaled (upright.getY(), s),
                                                     scaled (upright.getWidth(), s), scaled (upright.getHeight(), s));
}

// The square around icon k, counted from 0, with the entry's width used for both sides. It leaves
// out the shifted origin that paint draws with; getAnimatedArea adds that.
juce::Rectangle<int> LFOControls::getShapeIconArea (int k) const
{
    const double s = getScale();
    const auto icons = layout->getPosition ("LFOIconsPos", {});
    const int side = scaled (icons.getWidth(), s);
    return { scaled (icons.getX() + iconSpacing * k, s), scaled (icons.getY(), s), side, side };
}

void LFOControls::mouseUp (const juce::MouseEvent& event)
{
    // Page 0 passes the range test, so the matrix has to be ruled out separately or the index
    // below would be -1.
    if (! juce::isPositiveAndNotGreaterThan (currentPage, numLfos) || currentPage == 0)
        return;

    auto& shape = lfos[(size_t) currentPage - 1].shape;
    if (shape == nullptr || shape->getSlider() == nullptr)
        return;

    // The icon's index is the slider value for its shape.
    for (int k = 0; k < numLfos; ++k)
    {
        if (getShapeIconArea (k).contains (event.getPosition()))
        {
            // The attachment carries the choice on to the parameter.
            shape->getSlider()->setValue (k, juce::sendNotificationAsync);
            return;
        }
    }
}

void LFOControls::visibilityChanged()
{
    // A hidden view needs no ticks. The icon phase is kept, so the icons go on from where they
    // stopped.
    if (isVisible())
        startTimerHz (iconTicksPerSecond);
    else
        stopTimer();
}

juce::Rectangle<int> LFOControls::getAnimatedArea() const
{
    // The icons are drawn from the page's drawing origin, half the skin's LFO
    // offset; the highlight and the strokes reach a little past each square.
    const auto origin = skinPoint ("lfo_offset_position", false);
    // The icons stand in one row, so the first and last squares together span them all.
    const auto icons = getShapeIconArea (0).getUnion (getShapeIconArea (numLfos - 1));
    // The halved origin matches paint's setOrigin. The margin is 2 pixels plus twice the scale
    // rounded up: 5 pixels at scale 1.5. If an icon is drawn further out, this has to grow or old
    // pixels stay behind.
    return icons.translated (origin.x / 2, origin.y / 2).expanded (2 + (int) std::ceil (2.0 * getScale()));
}

// Gathers the values that timerCallback compares to decide on a full repaint. If paint comes to
// show another value that can change by itself, it needs a field here. Controls that do not exist
// leave their field at its default.
LFOControls::DrawnState LFOControls::getDrawnState()
{
    DrawnState drawn;
    drawn.page = currentPage;

    if (juce::isPositiveAndNotGreaterThan (currentPage, numLfos) && currentPage != 0)
    {
        auto& set = lfos[(size_t) currentPage - 1];
        if (set.sync != nullptr && set.sync->getButton() != nullptr)
            drawn.synced = set.sync->getButton()->getToggleState();
        if (set.shape != nullptr && set.shape->getSlider() != nullptr)
            drawn.shape = juce::roundToInt (set.shape->getSlider()->getValue());
    }

    return drawn;
}

void LFOControls::timerCallback()
{
    // While the instrument rests its icons hold still too, and the page only
    // looks, at the rate of a still window, for what it must redraw.
    const auto moving = heard();
    // Asked on each tick, so the rate follows when playing starts or stops.
    keepTimerHz (moving ? iconTicksPerSecond : SharedTimer::stillTicksPerSecond);

    if (moving)
        iconPhase = (iconPhase + iconPhaseStep) % qlw::Legacy::LFO::tableSize;

    // The matrix tab draws nothing here that moves.
    if (currentPage == 0)
        return;

    // Only the shape icons move from tick to tick: the knobs and labels around
    // them are repainted only when what they show has changed (a parameter the
    // host or the attachment moved), so an idle page redraws no knob.
    const auto drawn = getDrawnState();
    if (drawn != lastDrawn)
    {
        // Stored before the repaint, so the next tick compares with what is about to be drawn. The
        // full repaint takes in the icons too, which is why the smaller one is the other branch.
        lastDrawn = drawn;
        repaint();
    }
    else if (moving)
    {
        repaint (getAnimatedArea());
    }
}

void LFOControls::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The same limit as in the button's handler: at nine rows a tenth can still be added, and at
    // ten the button is disabled.
    addButton.setEnabled (controller->getModulationState().getNumDestinations() <= 9);
}

//==============================================================================
void LFOControls::paint (juce::Graphics& g)
{
    const double s = getScale();
    const auto origin = skinPoint ("lfo_offset_position", false);

    g.setColour (layout->getColour ("LFOLinesColour"));
    // What paint draws from here on is relative to this shifted origin. Child bounds are not, so
    // they must be converted before the two are compared.
    g.setOrigin (origin.x / 2, origin.y / 2);

    if (currentPage == 0)
        return;

    const bool lfoShown = juce::isPositiveAndNotGreaterThan (currentPage, numLfos);
    // Null for a page that is no LFO. The scales and labels are still drawn then, without the
    // parts that depend on a value.
    LfoControlSet* set = lfoShown ? &lfos[(size_t) currentPage - 1] : nullptr;
    const auto sf = (float) s;

    const auto lines = layout->getPosition ("LFOShapeIconsLinePos", {});
    for (int i = 0; i < 5; ++i)
    {
        const auto x = (float) ((lines.getX() + iconSpacing * i) * s);
        // The entry's width field holds the lower end's y here, so each upright line runs from y
        // to width.
        g.drawLine (x, (float) (lines.getY() * s), x, (float) (lines.getWidth() * s), 2.0f * sf);
    }

    const auto m = markerSize (layout->getValue ("LFOMarkersSize", 32.0f), s);

    // Draws marks from a knob's centre outward. Children are painted over their parent, so the
    // knob's own picture covers the inner part. The centre mark is for scales with their zero in
    // the middle.
    const auto drawRange = [&] (juce::Point<int> centre, bool bipolar)
    {
        const auto cx = (double) centre.x, cy = (double) centre.y;
        for (const auto theta : { travelStart, travelEnd, travelCentre })
        {
            // Comparing doubles with == is sound here, as theta is a copy of this very constant.
            if (theta == travelCentre && ! bipolar)
                continue;

            // With m = 32, travelStart gives about (-22.6, +22.6) from the centre, below and to
            // the left. The scale is applied after the sum, so m counts in skin units.
            g.drawLine ((float) (cx * s), (float) (cy * s), (float) ((std::sin (theta) * m + cx) * s),
                        (float) ((std::cos (theta) * m + cy) * s), 2.5f * sf);
        }
    };

    // In order: amount, speed, slew and offset. Amount and offset get the centre mark, as their
    // labels run from -100% to 100%.
    drawRange (skinPoint ("LFOSpeedAmountMarkersPos", false), true);
    drawRange (skinPoint ("LFOSpeedAmountMarkersPos", true), false);
    drawRange (skinPoint ("LFOSlewOffsetMarkersPos", false), false);
    drawRange (skinPoint ("LFOSlewOffsetMarkersPos", true), true);

    // The ends of the knobs' scales: smaller than the knobs' names, growing with them.
    const auto rangeFont = qlw::Fonts::bold (10.0f, sf);
    g.setFont (rangeFont);

    const auto drawSmall = [&] (const juce::String& text, int x, int y)
    {
        // The extra pixel of width and the rounded-up height leave room for fractions of a pixel
        // in the text's measure.
        g.drawText (text, scaled (x, s), scaled (y, s), qlw::Utils::getTextWidthInt (text, rangeFont) + 1,
                    (int) std::ceil (rangeFont.getHeight()), juce::Justification::topLeft, false);
    };

    const auto rangeLabels = [&] (const juce::String& key, const juce::String& low, const juce::String& high)
    {
        // The entry holds x of the low text, their shared y, and x of the high text in its width
        // field.
        const auto p = layout->getPosition (key, {});
        drawSmall (low, p.getX(), p.getY());
        drawSmall (high, p.getWidth(), p.getY());
    };

    rangeLabels ("LFOPercentLabelPos", "-100%", "100%");
    rangeLabels ("LFOOffsetMarkerLabelPos", "-100%", "100%");
    rangeLabels ("LFOSlewMarkerLabelPos", "0s", "1.13s");

    if (set != nullptr && set->speed != nullptr && set->sync != nullptr)
    {
        // With sync on, the speed scale names note lengths; with sync off, it shows the range in
        // Hz.
        if (set->sync->getButton()->getToggleState())
        {
            const auto centre = skinPoint ("LFOSpeedAmountMarkersPos", true);
            // What the sync names keep clear of, in the graphics' coordinates.
            const auto inPaint = [&origin] (juce::Component* c)
            {
                // Undoes paint's origin shift. For odd offsets -11 / 2 is -5 and 11 / 2 is 5, so
                // both divisions cut alike and cancel out. A missing component becomes an empty
                // rectangle, which placeUpperSyncNames knows how to treat.
                return c == nullptr ? juce::Rectangle<float>()
                                    : c->getBounds().toFloat().translated ((float) (-origin.x / 2), (float) (-origin.y / 2));
            };
            const auto amountKnob = inPaint (set->amount != nullptr ? set->amount->getComponent() : nullptr);
            const auto speedKnob = inPaint (set->speed->getComponent());
            drawSyncDecoration (g, (float) centre.x, (float) centre.y, m, s, amountKnob, speedKnob,
                                { inPaint (set->sync->getComponent()), inPaint (set->display.get()) });
        }
        else
        {
            const auto p = layout->getPosition ("LFOHzLabelPos", {});
            drawSmall ("0Hz", p.getX(), p.getY());
            // Taken from the slider, so the text follows the parameter's range.
            drawSmall (juce::String (juce::roundToInt (set->speed->getSlider()->getMaximum())) + "Hz", p.getWidth(), p.getY());
        }
    }

    g.setColour (layout->getColour ("LFOLabelsColour"));
    g.setFont (qlw::Fonts::regular (layout->getValue ("LFOLabelSize", 12.0f), sf));

    const auto drawLabel = [&] (const juce::String& text, juce::Point<int> p, int width)
    { g.drawText (text, scaled (p.x, s), scaled (p.y, s), width, 10, juce::Justification::topLeft, true); };

    // A knob's name sits under its range texts. At the small sizes both stop
    // shrinking at the readable minimum, so the name moves down until it
    // clears the range texts' line.
    const auto drawLabelBelowRange = [&] (const juce::String& text, juce::Point<int> p, int width, const juce::String& rangeKey)
    {
        // If the range texts start at pixel 40 and are 12 high, their line ends at 52: a name due
        // at 48 moves down to 52, and one due at 55 stays.
        const auto rangeBottom = scaled (layout->getPosition (rangeKey, {}).getY(), s) + (int) std::ceil (rangeFont.getHeight());
        g.drawText (text, scaled (p.x, s), juce::jmax (scaled (p.y, s), rangeBottom), width, 10, juce::Justification::topLeft, true);
    };

    drawLabelBelowRange ("Amount", skinPoint ("LFOAmountSpeedLabelPos", false), 70, "LFOPercentLabelPos");
    drawLabelBelowRange ("Speed", skinPoint ("LFOAmountSpeedLabelPos", true), 70, "LFOHzLabelPos");
    drawLabel ("Sync", skinPoint ("LFOSyncPhaseLabelPos", false), 70);
    drawLabel ("Phase Reset", skinPoint ("LFOSyncPhaseLabelPos", true), 100);
    drawLabel ("Slew Rate", skinPoint ("LFOSlewOffsetLabelPos", false), 100);
    drawLabelBelowRange ("Offset", skinPoint ("LFOSlewOffsetLabelPos", true), 100, "LFOOffsetMarkerLabelPos");
    drawLabel ("Unipolar", skinPoint ("LFOUniPolarLabelPos", false), 100);

    // Icons are numbered from 1, so 0 leaves none of them highlighted when there is no shape
    // control.
    int selectedShape = 0;

    if (set != nullptr && set->shape != nullptr)
    {
        // Rounded to a whole index for the name. An index outside the list gives an empty text, as
        // JUCE's StringArray does not read past its end.
        const int shape = juce::roundToInt (set->shape->getSlider()->getValue());
        selectedShape = shape + 1;

        const auto p = skinPoint ("LFOShapeNamePos", false);
        g.drawText (shapeNames[shape], scaled (p.x, s), scaled (p.y, s), scaled (70, s), scaled (10, s),
                    juce::Justification::topLeft, true);
    }

    const auto icons = layout->getPosition ("LFOIconsPos", {});
    // The random icon gets the coarse phase, which picks a pattern; the others get the full phase,
    // which scrolls the curve.
    for (int i = 1; i <= 5; ++i)
        drawShapeIcon (g, scaled (icons.getX() + iconSpacing * (i - 1), s), scaled (icons.getY(), s),
                       scaled (icons.getWidth(), s), i, s,
                       i == qlw::Legacy::LFO::random ? iconPhase / randomIconPhaseDivisor : iconPhase, selectedShape);
}

// Draws one icon: the highlight if chosen, the frame, then one cycle of the wave as short lines,
// one pixel column at a time, faded in and out at the sides.
void LFOControls::drawShapeIcon (juce::Graphics& g, int x, int y, int size, int shape, double s, int phase,
                                 int selectedShape)
{
    const bool selected = shape == selectedShape;
    const auto sf = (float) s;

    if (selected)
    {
        g.setColour (Colours::accent);
        // Half a unit larger on each side, so the highlight shows around the frame drawn over it.
        g.fillRoundedRectangle ((float) x - 0.5f * sf, (float) y - 0.5f * sf, (float) size + sf, (float) size + sf, 2.0f * sf);
    }

    g.setColour (layout->getColour ("LFOLinesColour"));
    g.drawRoundedRectangle ((float) x, (float) y, (float) size, (float) size, 2.0f * sf, 1.5f * sf);

    g.setColour (layout->getColour (selected ? "ColourBlack" : "ColourWhite"));

    // Columns run from 3 to n - 1. A size of 20 gives n = 18, so 15 columns, and half = 7.
    const int n = size - 2;
    const int half = (size - 6) / 2;
    // Too small for even one column; going on would divide by n - 3, which could be 0.
    if (n <= 3)
        return;

    // Spreads one whole table over the columns, about 2185 entries apiece for 15 columns.
    const auto step = (double) qlw::Legacy::LFO::tableSize / (double) (n - 3);
    // Not wrapped here: from a phase above 0 it runs past tableSize, up to phase + tableSize at
    // the last column, so getValue is asked for positions beyond one cycle.
    auto pos = (double) phase;
    const bool isRandom = shape == qlw::Legacy::LFO::random;

    double previous = 0.0;
    // Seeding from the phase makes the pattern repeatable: any repaint within the same phase value
    // draws the same steps, so the icon does not flicker.
    if (isRandom)
        random.setSeed ((juce::int64) phase * 2347);
    else
        previous = tables->getValue ((int) pos, shape);
    pos += step;

    // With 15 columns thirds is 5 and fade 0.2: alpha climbs to 1 over columns 3 to 7, stays there
    // up to 13, and falls from 0.8 to 0.2 over 14 to 17. In a very small icon thirds is 0, and the
    // curve is drawn without a fade.
    const int thirds = (n - 3) / 3;
    const auto fade = thirds > 0 ? 1.0f / (float) thirds : 1.0f;
    auto alpha = 0.0f;

    for (int i = 3; i < n; ++i)
    {
        if (i <= thirds + 2)
            alpha += fade;
        else if (i > n - thirds)
            alpha -= fade;
        else
            alpha = 1.0f;

        // The limit catches sums that rounding pushes slightly past 0 or 1.
        g.setOpacity (juce::jlimit (0.0f, 1.0f, alpha));

        double next = previous;
        if (isRandom)
        {
            // Takes a new value at every third column and holds it between, which makes the
            // stepped look.
            if (i % 3 == 0)
                next = random.nextFloat() * 2.0 - 1.0;
        }
        else
        {
            next = tables->getValue ((int) pos, shape);
        }

        // Up is smaller y, so the value is subtracted: for size 20 a value of 1 lands at y + 3 and
        // -1 at y + 17.
        g.drawLine ((float) (x + i - 1), (float) (y - half * previous + half + 3), (float) (x + i),
                    (float) (y - half * next + half + 3), 2.0f * sf);
        previous = next;
        pos += step;
    }
}

// Draws the note-length names and the dashed scale around the speed knob. x, y and m are in skin
// units, while the rectangles are in the graphics' pixels. Text uses the font and colour that the
// caller has set.
void LFOControls::drawSyncDecoration (juce::Graphics& g, float x, float y, double m, double s,
                                      juce::Rectangle<float> amountKnob, juce::Rectangle<float> speedKnob,
                                      std::initializer_list<juce::Rectangle<float>> neighbours)
{
    const auto sf = (float) s;

    const auto box = [s] (double bx, double by) { return juce::Rectangle<int> { scaled (bx, s), scaled (by, s), scaled (100, s), scaled (20, s) }; };

    // The entry holds two offsets from the knob's centre, the left name's in x and y, the right
    // name's in width and height. Adding the vertical part puts this pair below the centre.
    const auto dotted = layout->getRatio ("LFOSync16thDottedLabelPos", {});
    g.drawText ("1/16th", box (x - dotted.getX(), y + dotted.getY()), juce::Justification::centredRight, true);
    g.drawText ("Dotted", box (x + dotted.getWidth(), y + dotted.getHeight()), juce::Justification::centredLeft, true);

    // Here the vertical parts are subtracted, so this pair goes above the centre.
    const auto bars = layout->getRatio ("LFOSync2BarTripletLabelPos", {});
    // Measured in the font current in g, which has to be the one the names are drawn in below.
    const auto upper = placeUpperSyncNames (g.getCurrentFont(), box (x - bars.getX(), y - bars.getY()),
                                            box (x + bars.getWidth(), y - bars.getHeight()), m, s, amountKnob,
                                            speedKnob, neighbours);
    g.drawText ("2 Bars", upper.first, juce::Justification::centredRight, true);
    g.drawText ("Triplet", upper.second, juce::Justification::centredLeft, true);

    const auto cx = x * sf, cy = y * sf;
    const auto radius = (float) (m * s);

    // Both cosines are negative, so the two marks point upward, one to the left and one to the
    // right.
    for (const auto theta : { -2.25123f, 2.46767f })
        g.drawLine (cx, cy, cx + std::sin (theta) * radius, cy + std::cos (theta) * radius, 2.5f * sf);

    // Half of this, 0.955 * m * s, is the reach that placeUpperSyncNames keeps the names clear of.
    const auto diameter = (float) (1.91 * m * s);
    // The factors are a sine and a cosine, as their squares add up to 1, so this point lies on the
    // circle, lower left.
    const juce::Point<float> start { cx - 0.7773f * diameter / 2.0f, cy + 0.62913f * diameter / 2.0f };

    juce::Path first, second;
    first.startNewSubPath (start);
    // JUCE counts arc angles clockwise from the top, so this arc passes over the top of the knob.
    // The final false continues the path from start, joined to the arc by a straight line.
    first.addCentredArc (cx, cy, diameter / 2.0f, diameter / 2.0f, 0.0f, -0.764918f, 0.640495f, false);
    second.startNewSubPath (start);
    second.addCentredArc (cx, cy, diameter / 2.0f, diameter / 2.0f, 0.0f, 0.792729f, 2.32223f, false);

    // Gives the caller its opacity back at the end of the function.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (0.666f);

    const juce::PathStrokeType stroke (1.5f * sf);
    // Dashes grow with the scale, as the stroke does, so the pattern looks the same at all sizes.
    const float dash = 3.0f * sf;
    const float dashes[] = { dash, dash, dash, dash, dash, dash, dash, dash, dash };

    for (auto* path : { &first, &second })
    {
        juce::Path dashed;
        stroke.createDashedStroke (dashed, *path, dashes, 9);
        g.strokePath (dashed, stroke);
    }
}

} // namespace vxm
