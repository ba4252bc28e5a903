// The main of every unit test program. A program holds the tests of several
// sources (those that run in the same build trees: linking the product into a
// program of its own for each source cost a second or more a source), and is
// started through a link named after one of them (tests/<source> in the build
// tree). It runs that source's tests only, with what that source sets up around
// them (TestPrograms.h), as a program of the source's own would: a test run by
// ctest, by hand or under a debugger behaves the same.

#include "tests/common/TestPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
/** Whether a GoogleTest filter pattern (`*` any run of characters, `?` any one) matches the name. */
bool patternMatches (const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* afterStar = nullptr;

    while (*name != '\0')
    {
        if (*pattern == '*')
        {
            star = pattern++;
            afterStar = name;
        }
        else if (*pattern == '?' || *pattern == *name)
        {
            ++pattern;
            ++name;
        }
        else if (star != nullptr)
        {
            pattern = star + 1;
            name = ++afterStar;
        }
        else
        {
            return false;
        }
    }

    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

/** The colon-separated patterns, empty ones left out. */
std::vector<std::string> patternsOf (const std::string& patterns)
{
    std::vector<std::string> each;
    for (size_t start = 0; start <= patterns.size();)
    {
        const auto end = std::min (patterns.find (':', start), patterns.size());
        if (end > start)
            each.push_back (patterns.substr (start, end - start));
        start = end + 1;
    }
    return each;
}

/** Whether any of the colon-separated patterns matches the name. */
bool anyPatternMatches (const std::string& patterns, const std::string& name)
{
    const auto each = patternsOf (patterns);
    return std::any_of (each.begin(), each.end(), [&name] (const auto& pattern) { return patternMatches (pattern.c_str(), name.c_str()); });
}

/** Whether GoogleTest's filter (positive patterns, then `-` and negative ones) selects the test. */
bool filterSelects (const std::string& filter, const std::string& fullName)
{
    const auto dash = filter.find ('-');
    const auto positive = filter.substr (0, dash);
    const auto negative = dash == std::string::npos ? std::string() : filter.substr (dash + 1);
    return anyPatternMatches (positive.empty() ? "*" : positive, fullName) && ! anyPatternMatches (negative, fullName);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const std::string givenFilter = GTEST_FLAG_GET (filter);

    const auto source = vxmtest::testSourceName (argv[0]);

    // A tree that runs only some of a source's cases names them (the threads
    // tree: those that start threads, tests/CMakeLists.txt). Each of its
    // patterns must find a case: a case renamed would leave the tree silently.
    const auto* treeCases = std::getenv ("VEXMORE_TREE_CASES");
    std::map<std::string, int> treePatternFinds;
    for (const auto& pattern : patternsOf (treeCases != nullptr ? treeCases : "*"))
        treePatternFinds[pattern] = 0;
    auto& program = *::testing::UnitTest::GetInstance();
    std::set<std::string> sources;
    bool found = false;

    // The source's tests the given filter selects, named for GoogleTest's
    // filter: a suite whole where all of its tests are selected, each test by
    // name otherwise. The program's other tests go unnamed: a filter that
    // listed them would be printed whole at every run.
    std::string selected;

    for (int i = 0; i < program.total_test_suite_count(); ++i)
    {
        const auto& suite = *program.GetTestSuite (i);
        std::string names;
        bool wholeSuite = true;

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
            const auto fullName = std::string (suite.name()) + "." + test.name();

            if (testSource == source)
                found = true;

            bool ofTree = false;
            if (testSource == source)
                for (auto& [pattern, finds] : treePatternFinds)
                    if (patternMatches (pattern.c_str(), fullName.c_str()))
                    {
                        ofTree = true;
                        ++finds;
                    }

            if (ofTree && filterSelects (givenFilter, fullName))
                names += ":" + fullName;
            else
                wholeSuite = false;
        }

        selected += wholeSuite ? ":" + std::string (suite.name()) + ".*" : names;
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

    for (const auto& [pattern, finds] : treePatternFinds)
        if (finds == 0)
        {
            std::cerr << source << ": \"" << pattern << "\" of VEXMORE_TREE_CASES names none of its tests\n";
            return 2;
        }

    // An empty filter would select every test; this one selects none.
    GTEST_FLAG_SET (filter, selected.empty() ? "-*" : selected.substr (1));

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
