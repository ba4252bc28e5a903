// Cost of the kit's knobs as an editor page meets them: 25 small knobs with
// marker rings and 2 big knobs, built and painted once into a picture, at each
// UI scale (the argument is the scale in thousandths):
//  - Cold: nothing decoded or resized yet, as at the first editor of a session
//    (the decoded pictures and the resized bodies are dropped before each run);
//  - Warm: a second editor built and painted while the first one's pictures
//    are still held, so decoding and resizing are shared and only the copies
//    and the turned pointers and dots remain;
//  - Repaint: the same knobs painted again, as a whole-window repaint.

#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/SmallKnob.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
constexpr int smallKnobCount = 25;
constexpr int bigKnobCount = 2;

/** A page of knobs laid out in rows, sized for a UI scale. */
struct KnobPage
{
    explicit KnobPage (float scale)
    {
        const auto smallSize = (int) (72.0f * scale), bigSize = (int) (160.0f * scale);
        page.setSize ((int) (1000.0f * scale), (int) (1000.0f * scale));

        for (int i = 0; i < smallKnobCount; ++i)
        {
            auto knob = std::make_unique<qlw::UIKit::SmallKnob> (i % 5 == 4);
            knob->setRange (0.0, 1.0);
            knob->setValue ((double) i / smallKnobCount, juce::dontSendNotification);
            knob->setAngleRange (585.0, 855.0);
            knob->setNumMarkers (11 + 2 * (i % 4));
            knob->setMarkerStyle (2);
            knob->setBounds ((i % 10) * (smallSize + 4), 300 + (i / 10) * (smallSize + 4), smallSize, smallSize);
            page.addAndMakeVisible (*knob);
            smallKnobs.push_back (std::move (knob));
        }

        for (int i = 0; i < bigKnobCount; ++i)
        {
            auto knob = std::make_unique<qlw::UIKit::BigKnob> (i == 1);
            knob->setRange (-1.0, 1.0);
            knob->setValue (0.4, juce::dontSendNotification);
            knob->setNumMarkers (27);
            knob->setMarkerStyle (5);
            knob->setBounds (i * (bigSize + 8), 0, bigSize, bigSize);
            page.addAndMakeVisible (*knob);
            bigKnobs.push_back (std::move (knob));
        }
    }

    void paint()
    {
        juce::Graphics g (canvas);
        page.paintEntireComponent (g, false);
    }

    juce::Component page;
    std::vector<std::unique_ptr<qlw::UIKit::SmallKnob>> smallKnobs;
    std::vector<std::unique_ptr<qlw::UIKit::BigKnob>> bigKnobs;
    juce::Image canvas { juce::Image::ARGB, 1000, 1000, true };
};

float scaleOf (const benchmark::State& state)
{
    return (float) state.range (0) / 1000.0f;
}

void forgetEveryPicture()
{
    juce::SharedResourcePointer<qlw::UIKit::ResizedImageCache> cache;
    cache->clear();
    juce::ImageCache::releaseUnusedImages();
}

void KnobsCold (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Held across runs so clearing it is what drops the bodies, as a skin change does.
    juce::SharedResourcePointer<qlw::UIKit::ResizedImageCache> cache;

    for (auto _ : state)
    {
        state.PauseTiming();
        forgetEveryPicture();
        state.ResumeTiming();

        auto page = std::make_unique<KnobPage> (scaleOf (state));
        page->paint();
        benchmark::DoNotOptimize (page->canvas.getPixelAt (10, 10));

        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}

void KnobsWarm (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    forgetEveryPicture();
    KnobPage first (scaleOf (state));
    first.paint();

    for (auto _ : state)
    {
        KnobPage second (scaleOf (state));
        second.paint();
        benchmark::DoNotOptimize (second.canvas.getPixelAt (10, 10));
    }
}

void KnobsRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    KnobPage page (scaleOf (state));
    page.paint();

    for (auto _ : state)
    {
        page.paint();
        benchmark::DoNotOptimize (page.canvas.getPixelAt (10, 10));
    }
}

BENCHMARK (KnobsCold)->Arg (500)->Arg (666)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (KnobsWarm)->Arg (500)->Arg (666)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (KnobsRepaint)->Arg (500)->Arg (666)->Arg (1000)->Unit (benchmark::kMillisecond);
} // namespace
