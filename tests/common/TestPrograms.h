#pragma once

// The unit tests' sources share a few programs per build tree (tests/CMakeLists.txt),
// and a program runs the tests of one source at a time: the one named by the link
// it was started through (TestMain.cpp). What a source sets up around all of its
// tests is registered here, by the source, and only its own runs get it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vxmtest
{
using EnvironmentMaker = std::function<::testing::Environment*()>;

/** The name a source's tests are run by: its file name without the folder and
    the extension, as the link to its program is named. */
inline std::string testSourceName (const std::string& path)
{
    const auto start = path.find_last_of ('/') + 1;
    const auto dot = path.rfind ('.');
    return path.substr (start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
}

inline std::map<std::string, std::vector<EnvironmentMaker>>& sourceEnvironments()
{
    static std::map<std::string, std::vector<EnvironmentMaker>> environments;
    return environments;
}

/** Sets `make`'s environment up around every test of the calling source; call
    it at namespace scope with __FILE__. */
inline bool addSourceEnvironment (const char* sourceFile, EnvironmentMaker make)
{
    sourceEnvironments()[testSourceName (sourceFile)].push_back (std::move (make));
    return true;
}

} // namespace vxmtest
