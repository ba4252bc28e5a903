#include "ui/sample/SampleEditorExtras.h"

#include "model/Controller.h"
#include "model/ContentFolder.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/utility/QlwShared.h"
#include "ui/PluginEditor.h"

namespace vxm
{
namespace
{
constexpr auto sampleList = SelectionModel::samples;
} // namespace

/** The editor's column of the insert kinds' table: the panel that shows a
    kind, and how a row's record is put on its controls. A value the knob must
    clamp or snap comes back once through its change callback and is written
    to the row as the knob shows it. */
template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::filter>>
{
    static constexpr auto panel = &SampleEditorExtras::filterParams;

    static void show (FilterParams& p, const InsertFilterSettings& f)
    {
        constexpr auto async = juce::sendNotificationAsync;
        p.typeSwitch.setValue (f.type, async);
        p.freqKnob.setValue (f.freq, async);
        p.resKnob.setValue (f.res, async);
        p.driveKnob.setValue (f.drive, async);
    }
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::phaser>>
{
    static constexpr auto panel = &SampleEditorExtras::phaserParams;

    static void show (PhaserParams& p, const InsertPhaserSettings& s)
    {
        constexpr auto async = juce::sendNotificationAsync;
        p.polesKnob.setValue (s.poles, async);
        p.depthKnob.setValue (s.depth, async);
        p.feedbackKnob.setValue (s.fback, async);
        p.minFreqKnob.setValue (s.freqMin, async);
        p.maxFreqKnob.setValue (s.freqMax, async);
        p.positionKnob.setValue (s.position, async);
    }
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::reverb>>
{
    static constexpr auto panel = &SampleEditorExtras::reverbParams;

    static void show (ReverbParams& p, const InsertReverbSettings& r)
    {
        constexpr auto async = juce::sendNotificationAsync;
        p.sizeKnob.setValue (r.size, async);
        p.widthKnob.setValue (r.width, async);
        p.dampKnob.setValue (r.damp, async);
        p.mixKnob.setValue (r.mix, async);
    }
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::delay>>
{
    static constexpr auto panel = &SampleEditorExtras::delayParams;

    static void show (DelayParams& p, const InsertDelaySettings& d)
    {
        constexpr auto async = juce::sendNotificationAsync;
        p.timeKnob.setValue (d.time, async);
        p.feedbackKnob.setValue (d.feedback, async);
        p.mixKnob.setValue (d.mix, async);
        p.pingPongSwitch.setToggleState (d.pingpong, juce::dontSendNotification);
    }
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::crush>>
{
    static constexpr auto panel = &SampleEditorExtras::crushParams;

    static void show (CrushParams& p, const InsertCrushSettings& c)
    {
        p.rateKnob.setValue (c.rate, juce::sendNotificationAsync);
    }
};

template <typename Visit>
void SampleEditorExtras::forEachPanel (Visit&& visit)
{
    forEachInsertKind ([this, &visit] (auto kind) { visit (kind, this->*Panel<decltype (kind)>::panel); });
}

SampleEditorExtras::SampleEditorExtras (Controller* c) : controller (c)
{
    readBackground();
    controller->addChangeListener (this);

    forEachPanel ([this] (auto, auto& panel) { addChildComponent (panel); });
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);

    upButton.onClick = [this] { controller->selectPreviousRow(); };
    downButton.onClick = [this] { controller->selectNextRow(); };
    connectControls();

    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    forEachPanel ([this] (auto, auto& panel)
    {
        for (auto* child : panel.getChildren())
            if (auto* knob = dynamic_cast<qlw::UIKit::KnobSlider*> (child))
            {
                knob->onMouseDown = [this] { controller->getUndo().suspended = true; };
                knob->onMouseUp = [this] { controller->getUndo().suspended = false; };
            }
    });
}

SampleEditorExtras::~SampleEditorExtras()
{
    controller->removeChangeListener (this);
}

void SampleEditorExtras::setLightKnobs (bool light)
{
    forEachPanel ([light] (auto, auto& panel) { panel.setLightKnobs (light); });
}

void SampleEditorExtras::readBackground()
{
    const auto file = getContentFolder().getChildFile ("Skins").getChildFile (controller->getSkinName())
                          .getChildFile ("lower_panel.png");
    background = qlw::SkinPicture::load (file);
}

void SampleEditorExtras::paint (juce::Graphics& g)
{
    const auto s = controller->getUIScale();

    // The picture's top, down to the sample list's height, fills the strip.
    // Without it (the factory content may be missing) the panel is plain, so
    // its labels and knobs never sit on the lists behind it.
    if (background.isValid() && sampleListHeight > 0)
        g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(), sampleListHeight);
    else
        g.fillAll (layout->getColour ("ColourBackground"));

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (13.0f * s)));
    const auto x = (int) (30 * s), y = (int) (34 * s);
    g.drawText ("Sample", juce::Rectangle<int> (x, y, 100, 20), juce::Justification::topLeft, true);
    g.drawText ("Select", juce::Rectangle<int> (x + (int) (4 * s), y + (int) (16 * s), 100, 20),
                juce::Justification::topLeft, true);
}

void SampleEditorExtras::resized()
{
    // A new skin's picture is taken up at the next layout.
    readBackground();
    repaint();

    for (juce::Component* panel : std::initializer_list<juce::Component*> { &filterParams, &phaserParams, &reverbParams,
                                                                            &delayParams, &crushParams })
        panel->setBounds (getLocalBounds());

    const auto s = (double) controller->getUIScale();
    const auto side = (int) (25 * s);
    upButton.setBounds ((int) (75 * s), (int) (20 * s), side, side);
    downButton.setBounds ((int) (75 * s), (int) (20 * s) + (int) (30 * s), side, side);
}

void SampleEditorExtras::showPanelFor (int insertType)
{
    forEachPanel ([insertType] (auto kind, auto& panel) { panel.setVisible (insertType == kind.type); });
}

void SampleEditorExtras::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (controller->getProcessor()))
        if (auto* window = dynamic_cast<VexmoreEditor*> (processor->getActiveEditor()))
            sampleListHeight = window->getChild ("sampleList").getHeight();

    const auto row = controller->getSingleSelected (sampleList);
    if (row == -1)
        return;

    auto& samples = controller->getSampleListState();
    const auto insertType = samples.getInsertType (row);
    if (insertType != InsertType::none && ! isInsertKind (insertType))
        return;

    showPanelFor (insertType);
    if (insertType == InsertType::none)
        return;

    shownRow = samples.getState().getChild (row);

    visitInsertKind (insertType, [this, &samples, row] (auto kind)
    {
        using Kind = decltype (kind);
        Panel<Kind>::show (this->*Panel<Kind>::panel, samples.getInsert<Kind> (row));
    });
}

int SampleEditorExtras::rowToWrite() const
{
    if (! shownRow.isValid() || controller->getSingleSelected (sampleList) == -1)
        return -1;

    return controller->getSampleListState().getState().indexOf (shownRow);
}

namespace
{
/** Writes one field of one insert record: read the row's record, replace the
    field, write it back whole. A value the row already holds is not written
    again, so refreshing onto a row costs no undo step. */
template <typename Record, typename Field, typename Value>
void writeField (int row, Record (SampleListState::*get) (int) const,
                 void (SampleListState::*set) (int, const Record&), Field Record::*field, Value value,
                 SampleListState& samples)
{
    if (row < 0)
        return;

    auto record = (samples.*get) (row);
    if (record.*field == (Field) value)
        return;

    record.*field = (Field) value;
    (samples.*set) (row, record);
}
} // namespace

void SampleEditorExtras::connectControls()
{
    auto& s = controller->getSampleListState();

    auto bind = [this, &s] (juce::Slider& control, auto get, auto set, auto field) {
        control.onValueChange = [this, &s, &control, get, set, field] {
            writeField (rowToWrite(), get, set, field, control.getValue(), s);
        };
    };

    using S = SampleListState;
    bind (filterParams.typeSwitch, &S::getInsertFilter, &S::setInsertFilter, &InsertFilterSettings::type);
    bind (filterParams.freqKnob, &S::getInsertFilter, &S::setInsertFilter, &InsertFilterSettings::freq);
    bind (filterParams.resKnob, &S::getInsertFilter, &S::setInsertFilter, &InsertFilterSettings::res);
    bind (filterParams.driveKnob, &S::getInsertFilter, &S::setInsertFilter, &InsertFilterSettings::drive);

    bind (phaserParams.polesKnob, &S::getInsertPhaser, &S::setInsertPhaser, &InsertPhaserSettings::poles);
    bind (phaserParams.depthKnob, &S::getInsertPhaser, &S::setInsertPhaser, &InsertPhaserSettings::depth);
    bind (phaserParams.feedbackKnob, &S::getInsertPhaser, &S::setInsertPhaser, &InsertPhaserSettings::fback);
    bind (phaserParams.minFreqKnob, &S::getInsertPhaser, &S::setInsertPhaser, &InsertPhaserSettings::freqMin);
    bind (phaserParams.maxFreqKnob, &S::getInsertPhaser, &S::setInsertPhaser, &InsertPhaserSettings::freqMax);
    bind (phaserParams.positionKnob, &S::getInsertPhaser, &S::setInsertPhaser, &InsertPhaserSettings::position);

    bind (reverbParams.sizeKnob, &S::getInsertReverb, &S::setInsertReverb, &InsertReverbSettings::size);
    bind (reverbParams.widthKnob, &S::getInsertReverb, &S::setInsertReverb, &InsertReverbSettings::width);
    bind (reverbParams.dampKnob, &S::getInsertReverb, &S::setInsertReverb, &InsertReverbSettings::damp);
    bind (reverbParams.mixKnob, &S::getInsertReverb, &S::setInsertReverb, &InsertReverbSettings::mix);

    bind (delayParams.timeKnob, &S::getInsertDelay, &S::setInsertDelay, &InsertDelaySettings::time);
    bind (delayParams.feedbackKnob, &S::getInsertDelay, &S::setInsertDelay, &InsertDelaySettings::feedback);
    bind (delayParams.mixKnob, &S::getInsertDelay, &S::setInsertDelay, &InsertDelaySettings::mix);
    delayParams.pingPongSwitch.onClick = [this, &s] {
        writeField (rowToWrite(), &S::getInsertDelay, &S::setInsertDelay, &InsertDelaySettings::pingpong,
                    delayParams.pingPongSwitch.getToggleState(), s);
    };

    bind (crushParams.rateKnob, &S::getInsertCrush, &S::setInsertCrush, &InsertCrushSettings::rate);
}
} // namespace vxm
