/*
 * Moves one sample row's insert settings between the model and five overlapping panels. The Panel
 * specialisations pair each control with a field of the settings record, and both directions walk
 * those pairs. A controller change runs changeListenerCallback, which picks the panel, remembers
 * the row in shownRow and loads the record into the controls. A changed control goes the other
 * way, through the callback bound in connectControls, to rowToWrite and then writeField. While a
 * knob is held, undo is suspended.
 */
#include "ui/sample/SampleEditorExtras.h"

#include "model/Controller.h"
#include "model/ContentFolder.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/utility/QlwShared.h"
#include "ui/PluginEditor.h"

#include <tuple>

namespace vxm
{
namespace
{
constexpr auto sampleList = SelectionModel::samples;
} // namespace

/** The editor's column of the insert kinds' table: the panel that shows a
    kind, and each of its controls beside the field of the kind's record it
    shows and writes. */
template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::filter>>
{
    // A pointer to member, so the table needs no editor instance; forEachPanel applies it to this.
    // Panel is nested in the editor, which is what lets a specialisation name its private panels.
    static constexpr auto panel = &SampleEditorExtras::filterParams;
    // A tuple rather than an array, because each pair has its own control and field types. The
    // overloads of showValue, valueOf and whenChanged below are picked by the control's type, so a
    // control listed here must be a juce::Slider or a juce::Button.
    static constexpr auto controls = std::make_tuple (std::pair { &FilterParams::typeSwitch, &InsertFilterSettings::type },
                                                      std::pair { &FilterParams::freqKnob, &InsertFilterSettings::freq },
                                                      std::pair { &FilterParams::resKnob, &InsertFilterSettings::res },
                                                      std::pair { &FilterParams::driveKnob, &InsertFilterSettings::drive });
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::phaser>>
{
    static constexpr auto panel = &SampleEditorExtras::phaserParams;
    static constexpr auto controls = std::make_tuple (std::pair { &PhaserParams::polesKnob, &InsertPhaserSettings::poles },
                                                      std::pair { &PhaserParams::depthKnob, &InsertPhaserSettings::depth },
                                                      std::pair { &PhaserParams::feedbackKnob, &InsertPhaserSettings::fback },
                                                      std::pair { &PhaserParams::minFreqKnob, &InsertPhaserSettings::freqMin },
                                                      std::pair { &PhaserParams::maxFreqKnob, &InsertPhaserSettings::freqMax },
                                                      std::pair { &PhaserParams::positionKnob, &InsertPhaserSettings::position });
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::reverb>>
{
    static constexpr auto panel = &SampleEditorExtras::reverbParams;
    static constexpr auto controls = std::make_tuple (std::pair { &ReverbParams::sizeKnob, &InsertReverbSettings::size },
                                                      std::pair { &ReverbParams::widthKnob, &InsertReverbSettings::width },
                                                      std::pair { &ReverbParams::dampKnob, &InsertReverbSettings::damp },
                                                      std::pair { &ReverbParams::mixKnob, &InsertReverbSettings::mix });
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::delay>>
{
    static constexpr auto panel = &SampleEditorExtras::delayParams;
    static constexpr auto controls = std::make_tuple (std::pair { &DelayParams::timeKnob, &InsertDelaySettings::time },
                                                      std::pair { &DelayParams::feedbackKnob, &InsertDelaySettings::feedback },
                                                      std::pair { &DelayParams::mixKnob, &InsertDelaySettings::mix },
                                                      std::pair { &DelayParams::pingPongSwitch, &InsertDelaySettings::pingpong });
};

template <>
struct SampleEditorExtras::Panel<InsertKind<InsertType::crush>>
{
    static constexpr auto panel = &SampleEditorExtras::crushParams;
    // Keep make_tuple even for a single pair: writing std::tuple { pair } would deduce a tuple of
    // the pair's two halves, and std::apply would then hand over two loose pointers instead of one
    // pair.
    static constexpr auto controls = std::make_tuple (std::pair { &CrushParams::rateKnob, &InsertCrushSettings::rate });
};

namespace
{
// A knob or multi-way switch shows a record's value and reports it back once,
// later, through its change callback, so a value it must clamp or snap is
// written to the row as it shows it. An on/off switch just shows it.
void showValue (juce::Slider& control, double value) { control.setValue (value, juce::sendNotificationAsync); }
// Silent, so loading a record into an on/off switch never reaches the onClick handler that writes.
void showValue (juce::Button& control, bool value) { control.setToggleState (value, juce::dontSendNotification); }

double valueOf (const juce::Slider& control) { return control.getValue(); }
bool valueOf (const juce::Button& control) { return control.getToggleState(); }

// Takes the control's only onValueChange slot. Assigning another handler to it later would cut the
// control off from the row.
void whenChanged (juce::Slider& control, std::function<void()> changed) { control.onValueChange = std::move (changed); }
void whenChanged (juce::Button& control, std::function<void()> changed) { control.onClick = std::move (changed); }

/** Writes one field of one insert record: read the row's record, replace the
    field, write it back whole. A value the row already holds is not written
    again, so refreshing onto a row costs no undo step. */
template <typename Kind, typename Field, typename Value>
void writeField (int row, Field Kind::Settings::*field, Value value, SampleListState& samples)
{
    // rowToWrite gives -1 when there is no row to write to.
    if (row < 0)
        return;

    // Read afresh at write time, so the record's other fields keep their present values when it is
    // stored whole.
    auto record = samples.getInsert<Kind> (row);
    // Compared after the cast, in the field's own type. Were Field a float holding 0.1f, comparing
    // it with the double 0.1 would find a difference and write the row again for nothing.
    if (record.*field == (Field) value)
        return;

    record.*field = (Field) value;
    samples.setInsert<Kind> (row, record);
}
} // namespace

// The panels have different types, so the visitor must be a generic lambda, instantiated once per
// kind. Panel has no general definition: a kind added to the table without a specialisation here
// fails to compile.
template <typename Visit>
void SampleEditorExtras::forEachPanel (Visit&& visit)
{
    forEachInsertKind ([this, &visit] (auto kind) { visit (kind, this->*Panel<decltype (kind)>::panel); });
}

SampleEditorExtras::SampleEditorExtras (Controller* c) : controller (c)
{
    readBackground();
    controller->addChangeListener (this);

    // Added without being made visible; showPanelFor decides later which one appears.
    forEachPanel ([this] (auto, auto& panel) { addChildComponent (panel); });
    // The buttons are added after the panels to stay in front of them. Each panel covers the whole
    // strip, and one added later would lie over the buttons and take their clicks.
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);

    upButton.onClick = [this] { controller->selectPreviousRow(); };
    downButton.onClick = [this] { controller->selectNextRow(); };
    connectControls();

    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    forEachPanel ([this] (auto, auto& panel)
    {
        // Looks at direct children only, so a knob nested deeper in a panel would not suspend
        // undo. Switches that are not KnobSliders are passed over.
        for (auto* child : panel.getChildren())
            if (auto* knob = dynamic_cast<qlw::UIKit::KnobSlider*> (child))
            {
                // Only undo is held back: the knob's changes still reach the row during the drag.
                // The two handlers must stay a pair, since a missing release would leave undo
                // suspended.
                knob->onMouseDown = [this] { controller->getUndo().suspended = true; };
                knob->onMouseUp = [this] { controller->getUndo().suspended = false; };
            }
    });
}

SampleEditorExtras::~SampleEditorExtras()
{
    // The broadcaster keeps a plain pointer to its listener, so it has to be dropped before this
    // object goes.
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
    // The callback may come after the component has been deleted, hence the SafePointer, which
    // turns null by then. It is handed no picture, so it asks for it again through readBackground
    // and repaints.
    background = qlw::SkinPicture::loadOrDecodeLater (file, nullptr, nullptr, [safe = juce::Component::SafePointer<SampleEditorExtras> (this)]
    {
        if (safe != nullptr)
        {
            safe->readBackground();
            safe->repaint();
        }
    });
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
    g.setFont (qlw::Fonts::regular (13.0f, s));
    // The offsets scale with the UI and are cut to whole pixels: at scale 1.5 "Sample" starts at
    // (45, 51) and "Select" at (51, 75).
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

    // All panels get the same bounds, because showPanelFor leaves at most one of them visible. The
    // explicit pointer type is needed to put five different classes in one list.
    for (juce::Component* panel : std::initializer_list<juce::Component*> { &filterParams, &phaserParams, &reverbParams,
                                                                            &delayParams, &crushParams })
        panel->setBounds (getLocalBounds());

    const auto s = (double) controller->getUIScale();
    const auto side = (int) (25 * s);
    // At scale 1 the buttons are 25 pixels square at y 20 and y 50, leaving a gap of 5. At scale
    // 1.5 the side is 37 and they sit at y 30 and y 75.
    upButton.setBounds ((int) (75 * s), (int) (20 * s), side, side);
    downButton.setBounds ((int) (75 * s), (int) (20 * s) + (int) (30 * s), side, side);
}

// A type that matches no kind hides every panel, which is how a row without an insert clears the
// strip.
void SampleEditorExtras::showPanelFor (int insertType)
{
    forEachPanel ([insertType] (auto kind, auto& panel) { panel.setVisible (insertType == kind.type); });
}

void SampleEditorExtras::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Done before the selection is looked at, so the height paint crops the picture to is updated
    // even with no row selected. With no editor open the last height stays.
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (controller->getProcessor()))
        if (auto* window = dynamic_cast<VexmoreEditor*> (processor->getActiveEditor()))
            sampleListHeight = window->getChild ("sampleList").getHeight();

    const auto row = controller->getSingleSelected (sampleList);
    // With no single row selected the panel keeps its last values on screen, but rowToWrite now
    // gives -1, so turning a control changes nothing.
    if (row == -1)
        return;

    auto& samples = controller->getSampleListState();
    const auto insertType = samples.getInsertType (row);
    if (insertType != InsertType::none && ! isInsertKind (insertType))
        return;

    showPanelFor (insertType);
    if (insertType == InsertType::none)
        return;

    // Child index and row number are the same thing in this tree; rowToWrite relies on it when it
    // turns the child back into a row.
    shownRow = samples.getState().getChild (row);

    // Turns the type known at run time into a Kind known at compile time, which the typed record
    // and the Panel table need.
    visitInsertKind (insertType, [this, &samples, row] (auto kind)
    {
        using Kind = decltype (kind);
        auto& panel = this->*Panel<Kind>::panel;
        const auto settings = samples.getInsert<Kind> (row);
        // Expands to one showValue call per pair, in table order: for the filter, typeSwitch gets
        // settings.type, then freqKnob gets settings.freq, and so on.
        std::apply ([&panel, &settings] (auto... control) { (showValue (panel.*control.first, settings.*control.second), ...); },
                    Panel<Kind>::controls);
    });
}

int SampleEditorExtras::rowToWrite() const
{
    if (! shownRow.isValid() || controller->getSingleSelected (sampleList) == -1)
        return -1;

    // ValueTree finds a child by identity, not by equal contents. If the shown row was 2 and a row
    // above it is removed, this gives 1; if the row itself is gone, it gives -1.
    return controller->getSampleListState().getState().indexOf (shownRow);
}

void SampleEditorExtras::connectControls()
{
    forEachPanel ([this] (auto kind, auto& panel)
    {
        using Kind = decltype (kind);
        // The control is captured by reference, which holds because it is a member of a panel this
        // object owns. The field pointer is copied, since the pair it comes from is only a
        // parameter.
        const auto bind = [this] (auto& control, auto field)
        {
            // The row is looked up when the control changes, not when it is bound, so one binding
            // made in the constructor serves whichever row is shown later.
            whenChanged (control, [this, &control, field]
                         { writeField<Kind> (rowToWrite(), field, valueOf (control), controller->getSampleListState()); });
        };
        std::apply ([&panel, &bind] (auto... control) { (bind (panel.*control.first, control.second), ...); },
                    Panel<Kind>::controls);
    });
}
} // namespace vxm
