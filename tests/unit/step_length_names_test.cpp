// The names of the step lengths and the lengths the sample editor offers.

#include "engine/StepLengths.h"

#include <gtest/gtest.h>

namespace
{
TEST (StepLengths, NamesAndChoices)
{
    // Ticks count in 1/64, so 12 ticks make 12/64 = 3/16 and 20 make 5/16, while 0 is the
    // exception and reads Free. The lengths 3, -1 and 64 are ones that getLengthChoices() does not
    // offer.
    const std::pair<int, const char*> names[] {
        { 0, "Free" }, { 1, "1/64" }, { 2, "1/32" }, { 4, "1/16" }, { 8, "1/8" }, { 12, "3/16" },
        { 16, "1/4" }, { 20, "5/16" }, { 24, "3/8" }, { 32, "1/2" },
        { 3, "" }, { -1, "" }, { 64, "" },
    };

    for (const auto& [ticks, name] : names)
        EXPECT_EQ (vxm::getLengthName (ticks), juce::String (name)) << ticks << " ticks";

    const std::vector<int> choices { 0, 1, 2, 4, 8, 12, 16, 20, 24, 32 };
    EXPECT_EQ (vxm::getLengthChoices(), choices);

    for (const auto ticks : choices)
        EXPECT_TRUE (vxm::getLengthName (ticks).isNotEmpty()) << "every choice has a name";
}
} // namespace
