/*
 * Pins down how a float ring buffer and its block-reducing variants behave, with exact comparisons
 * throughout. The plain buffer is tested for order, capacity, empty reads and hand-over between
 * two threads. The average and magnitude variants are driven through the same base interface and
 * emptied by one shared helper, while the min/max variant yields pairs and is emptied by its own
 * loop. Block variants make a value ready only once a block is complete, and a reset discards what
 * has been gathered so far.
 */
#include "qlw/utility/AverageFifoBuffer.h"
#include "qlw/utility/FifoBuffer.h"
#include "qlw/utility/MagnitudeFifoBuffer.h"
#include "qlw/utility/MinMaxFifoBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
std::vector<float> drain (qlw::FifoBuffer& fifo)
{
    std::vector<float> values;
    // The count decides when to stop, because pop also returns 0 on an empty ring and a stored 0
    // would look the same.
    while (fifo.getNumReady() > 0)
        values.push_back (fifo.pop());
    return values;
}
} // namespace

TEST (FifoBuffer, HandsValuesOverInOrderAcrossTheWrap)
{
    qlw::FifoBuffer fifo;
    EXPECT_EQ (fifo.getNumReady(), 0u);

    // Chunks that do not divide 1024, so the indices wrap mid-chunk several times.
    float next = 0.0f, expected = 0.0f;
    // Seven chunks of 700 make 4900 values, so the 1024 boundary is crossed four times, first
    // during the second chunk (values 700 to 1399).
    for (int chunk = 0; chunk < 7; ++chunk)
    {
        for (int i = 0; i < 700; ++i)
            fifo.push (next++);

        EXPECT_EQ (fifo.getNumReady(), 700u);

        for (auto v : drain (fifo))
            ASSERT_EQ (v, expected++);
    }

    EXPECT_EQ (expected, 4900.0f);
}

TEST (FifoBuffer, HoldsAFullRingOf1024)
{
    qlw::FifoBuffer fifo;
    for (int i = 0; i < 1024; ++i)
        fifo.push ((float) i);

    EXPECT_EQ (fifo.getNumReady(), 1024u);
    auto values = drain (fifo);
    ASSERT_EQ (values.size(), 1024u);
    EXPECT_EQ (values.front(), 0.0f);
    EXPECT_EQ (values.back(), 1023.0f);
}

TEST (FifoBuffer, PoppingAnEmptyRingChangesNothing)
{
    qlw::FifoBuffer fifo;
    EXPECT_EQ (fifo.pop(), 0.0f);
    EXPECT_EQ (fifo.getNumReady(), 0u);

    fifo.push (7.0f);
    EXPECT_EQ (fifo.pop(), 7.0f);
    EXPECT_EQ (fifo.pop(), 0.0f);
    EXPECT_EQ (fifo.getNumReady(), 0u);

    // Had the empty pops moved the read position, this push would not leave exactly one value
    // ready.
    fifo.push (8.0f);
    EXPECT_EQ (fifo.getNumReady(), 1u);
    EXPECT_EQ (fifo.pop(), 8.0f);
}

TEST (FifoBuffer, OneProducerThreadOneConsumerThread)
{
    qlw::FifoBuffer fifo;
    // Every integer up to this total is exact in a float, so the consumer can compare for
    // equality.
    constexpr int total = 200000;

    std::thread producer ([&fifo]
    {
        for (int i = 0; i < total; ++i)
        {
            // With a single producer, the consumer can only lower the count, so room seen here is
            // still there at the push.
            while (fifo.getNumReady() >= qlw::FifoBuffer::capacity)
                std::this_thread::yield();

            fifo.push ((float) i);
        }
    });

    // Mismatches are counted, not asserted: a fatal assertion would return before the join, and
    // destroying a joinable std::thread terminates the program.
    int received = 0, outOfOrder = 0;
    while (received < total)
    {
        if (fifo.getNumReady() == 0)
        {
            std::this_thread::yield();
            continue;
        }

        if (fifo.pop() != (float) received)
            ++outOfOrder;

        ++received;
    }

    producer.join();
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (fifo.getNumReady(), 0u);
}

TEST (BlockFifoBuffers, ReduceEachBlockToOneValue)
{
    struct Case
    {
        const char* what;
        // Held by base pointer, so the pushes below must reach each variant's own override for a
        // block to be reduced.
        std::unique_ptr<qlw::FifoBuffer> fifo;
        std::vector<float> input;
        std::vector<float> output;
    };

    Case cases[] {
        { "average of 1 2 3 6", std::make_unique<qlw::AverageFifoBuffer> (4), { 1, 2, 3, 6 }, { 3 } },
        { "average, unfinished block held back", std::make_unique<qlw::AverageFifoBuffer> (4), { 1, 2, 3, 6, 10, 10, 10 }, { 3 } },
        { "average of signed values", std::make_unique<qlw::AverageFifoBuffer> (2), { -1, 1, -4, 2, 0.5f, 0.25f }, { 0, -1, 0.375f } },
        { "average, block of one", std::make_unique<qlw::AverageFifoBuffer> (1), { 5, -2 }, { 5, -2 } },
        { "magnitude keeps the largest absolute value", std::make_unique<qlw::MagnitudeFifoBuffer> (3), { -5, 2, 1, 0.5f, -0.25f, 0.1f }, { 5, 0.5f } },
        { "magnitude of silence", std::make_unique<qlw::MagnitudeFifoBuffer> (2), { 0, 0 }, { 0 } },
        { "magnitude starts each block afresh", std::make_unique<qlw::MagnitudeFifoBuffer> (2), { 9, 0, 1, 0 }, { 9, 1 } },
    };

    for (auto& c : cases)
    {
        for (auto v : c.input)
            c.fifo->push (v);

        // Comparing whole vectors also checks the count: seven inputs in blocks of four must give
        // one value.
        EXPECT_EQ (drain (*c.fifo), c.output) << c.what;
    }
}

TEST (BlockFifoBuffers, ResetDropsThePartialBlock)
{
    qlw::AverageFifoBuffer average (4);
    average.push (100.0f);
    average.push (100.0f);
    // Without the reset, the first block would be 100, 100, 1, 2 and average 50.75.
    average.reset();
    for (auto v : { 1.0f, 2.0f, 3.0f, 6.0f })
        average.push (v);
    EXPECT_EQ (drain (average), std::vector<float> { 3.0f });

    qlw::MagnitudeFifoBuffer magnitude (2);
    magnitude.push (-50.0f);
    magnitude.reset();
    magnitude.push (1.0f);
    magnitude.push (-2.0f);
    EXPECT_EQ (drain (magnitude), std::vector<float> { 2.0f });
}

TEST (MinMaxFifoBuffer, ReportsEachBlocksRangeIncludingZero)
{
    using Range = std::pair<float, float>;
    const struct
    {
        const char* what;
        std::vector<float> input;
        std::vector<Range> output;
    } cases[] {
        { "mixed signs", { -0.5f, 0.25f, 0.75f, -0.1f }, { { -0.5f, 0.75f } } },
        { "only positive: minimum stays 0", { 0.2f, 0.9f, 0.4f, 0.3f }, { { 0.0f, 0.9f } } },
        { "only negative: maximum stays 0", { -0.2f, -0.9f, -0.4f, -0.3f }, { { -0.9f, 0.0f } } },
        { "blocks start afresh", { -1, 1, 0.5f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f }, { { -1, 1 }, { 0, 0.4f } } },
        { "unfinished block held back", { 1, 2, 3, 4, 5, 6 }, { { 0, 4 } } },
    };

    for (auto& c : cases)
    {
        // Each block's range starts from 0 on both sides, so 0.2, 0.9, 0.4, 0.3 gives (0, 0.9).
        qlw::MinMaxFifoBuffer fifo (4);
        for (auto v : c.input)
            fifo.push (v);

        std::vector<Range> got;
        while (fifo.getNumReady() > 0)
            got.push_back (fifo.pop());

        EXPECT_EQ (got, c.output) << c.what;
    }
}

TEST (MinMaxFifoBuffer, ResetDropsThePartialBlock)
{
    qlw::MinMaxFifoBuffer fifo (2);
    fifo.push (-8.0f);
    // If -8 survived, the first pair would be (-8, 0.5).
    fifo.reset();
    fifo.push (0.5f);
    fifo.push (0.25f);

    ASSERT_EQ (fifo.getNumReady(), 1u);
    EXPECT_EQ (fifo.pop(), std::make_pair (0.0f, 0.5f));
    EXPECT_EQ (fifo.getNumReady(), 0u);
}
