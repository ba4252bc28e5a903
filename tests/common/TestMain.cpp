// The main of every unit test program. A program holds the tests of several
// sources (those that run in the same build trees: linking the product into a
// program of its own for each source cost a second or more a source), and is
// started through a link named after one of them (tests/<source> in the build
// tree). It runs that source's tests only, with what that source sets up around
// them (TestPrograms.h), as a program of the source's own would: a test run by
// ctest, by hand or under a debugger behaves the same.

#include "tests/common/TestPrograms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const std::string givenFilter = GTEST_FLAG_GET (filter);

    const auto source = vxmtest::testSourceName (argv[0]);
    auto& program = *::testing::UnitTest::GetInstance();
    std::set<std::string> sources;
    std::string others;
    bool found = false;

    for (int i = 0; i < program.total_test_suite_count(); ++i)
    {
        const auto& suite = *program.GetTestSuite (i);

        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const auto& test = *suite.GetTestInfo (j);
            const std::string file = test.file();
            const std::string suffix = "_test.cpp";

            // No link is named after a header: tests defined in one would never run.
            if (file.size() < suffix.size() || file.compare (file.size() - suffix.size(), suffix.size(), suffix) != 0)
            {
                std::cerr << file << " defines " << suite.name() << "." << test.name()
                          << ", which no link runs: define tests in a tests/unit/<area>_test.cpp source\n";
                return 2;
            }

            const auto testSource = vxmtest::testSourceName (file);
            sources.insert (testSource);

            if (testSource == source)
                found = true;
            else
                others += ":" + std::string (suite.name()) + "." + test.name();
        }
    }

    if (! found)
    {
        std::cerr << source << " runs the tests of one source at a time: start it through the link named after"
                  << " that source, beside it in the build tree. Its sources:";
        for (const auto& name : sources)
            std::cerr << " " << name;
        std::cerr << "\n";
        return 2;
    }

    // Every other source's tests are left out by name, after any filter given.
    if (! others.empty())
    {
        const auto separator = givenFilter.find ('-') == std::string::npos ? "-" : ":";
        GTEST_FLAG_SET (filter, givenFilter + separator + others.substr (1));
    }

    for (const auto& make : vxmtest::sourceEnvironments()[source])
        ::testing::AddGlobalTestEnvironment (make());

    const auto result = RUN_ALL_TESTS();

    // A filter that left nothing would pass in silence; only a shard, or a run
    // asked to pick, may be empty.
    if (program.test_to_run_count() == 0 && givenFilter == "*" && std::getenv ("GTEST_TOTAL_SHARDS") == nullptr)
    {
        std::cerr << source << ": no test ran\n";
        return 1;
    }

    return result;
}
