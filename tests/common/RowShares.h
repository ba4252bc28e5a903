#pragma once

// A case that walks a long table of rows, shared out among the ctest entries a
// sharded test runs as (GoogleTest's shards, VEXMORE_SHARDED_TESTS in
// tests/CMakeLists.txt). GoogleTest deals whole cases out to the entries, one
// each in turn, whatever they cost: one long case would hold its entry long
// after the others end. A shared case is one case for each entry instead, each
// taking every so-many-th row of the table, so each entry gets an equal share
// of its cost however many rows the table grows to and whatever each costs.
//
//     class LongRows : public Fixture, public vxmtest::RowShares {};
//     INSTANTIATE_TEST_SUITE_P (Shares, LongRows, vxmtest::rowShares());
//     TEST_P (LongRows, EveryThing) { for (size_t row = 0; ...) if (takes (row)) ... }
//
// A case whose rows share nothing but their fixture fits; one whose rows cost
// little against the setting up it repeats for each share does not. Run by
// hand or unsharded, a shared case is one, taking every row.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

namespace vxmtest
{
/** The entries the running test is split into (GoogleTest's shards); 1 unsharded. */
inline int shardCount()
{
    const auto* total = std::getenv ("GTEST_TOTAL_SHARDS");
    const auto count = total != nullptr ? std::atoi (total) : 1;
    return count > 1 ? count : 1;
}

/** The shares of a shared case, one for each entry: GoogleTest deals the
    shares of a case, which follow one another, to as many entries. */
inline auto rowShares()
{
    return ::testing::Range (0, shardCount());
}

class RowShares : public ::testing::WithParamInterface<int>
{
protected:
    /** Whether this share takes the row of the table. */
    static bool takes (size_t row) { return (int) (row % (size_t) shardCount()) == GetParam(); }
};
} // namespace vxmtest
