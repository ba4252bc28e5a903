// The room reverb must sound exactly like juce::Reverb, whose sound the reverb
// insert and the reverb send always had: the same output to the last bit for
// noise through changing settings, at several rates, across a reset.

#include "dsp/RoomReverb.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
    double rate;
    juce::Reverb::Parameters first, second;
};

TEST (RoomReverb, SoundsExactlyLikeJuceReverb)
{
    juce::Reverb::Parameters frozen;
    frozen.freezeMode = 1.0f;
    frozen.roomSize = 0.9f;

    const Case cases[] = {
        { 44100.0, { 0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f, 1.0f, 0.7f, 0.0f } },
        { 48000.0, { 0.8f, 0.3f, 1.0f, 0.0f, 0.666f, 0.0f }, frozen },
        { 96000.0, { 0.0f, 1.0f, 0.4f, 1.0f, 0.0f, 0.0f }, { 0.3f, 0.2f, 0.6f, 0.5f, 0.5f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        juce::Reverb reference;
        vxm::RoomReverb ours;
        juce::Random random (7);

        for (int round = 0; round < 2; ++round)
        {
            reference.setSampleRate (c.rate);
            ours.setSampleRate (c.rate);

            for (int block = 0; block < 40; ++block)
            {
                // New settings mid-way, given again each block as the engine does.
                const auto& settings = block < 20 ? c.first : c.second;
                reference.setParameters (settings);
                ours.setParameters (settings);

                const int n = 1 + random.nextInt (300);
                std::vector<float> left ((size_t) n), right ((size_t) n);

                for (int i = 0; i < n; ++i)
                {
                    left[(size_t) i] = block < 30 ? random.nextFloat() - 0.5f : 0.0f; // then the tail alone
                    right[(size_t) i] = block < 30 ? random.nextFloat() - 0.5f : 0.0f;
                }

                auto expectedLeft = left, expectedRight = right;
                reference.processStereo (expectedLeft.data(), expectedRight.data(), n);
                ours.processStereo (left.data(), right.data(), n);

                ASSERT_EQ (left, expectedLeft) << "rate " << c.rate << ", round " << round << ", block " << block;
                ASSERT_EQ (right, expectedRight) << "rate " << c.rate << ", round " << round << ", block " << block;
            }

            reference.reset();
            ours.reset();
        }
    }
}

} // namespace
