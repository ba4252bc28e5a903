// Linked into every test program. Tests put windows on a fresh X server (CI starts
// one per run), and on a server where no client has made the window-manager atoms
// yet, JUCE's first window sets a property with atom 0 and Xlib's default error
// handler ends the program. A host always makes a processor first, and the
// processor makes the atoms; a test of a lone component has no processor, so the
// atoms are made here before any test runs.
//
// Xlib is opened here on its own, as JUCE does, rather than through JUCE's symbol
// table: JUCE unloads that table whenever a test shuts its GUI down.

#include <gtest/gtest.h>

#include "plugin/WindowManagerAtoms.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
// Held here so that leak checkers see the connection as still in use.
void* xlib = nullptr;
void* display = nullptr;

class WindowManagerAtomsEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (xlib == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom  = unsigned long (*) (void*, const char*, int);
        using Sync        = int (*) (void*, int);

        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
        const auto internAtom  = reinterpret_cast<InternAtom>  (dlsym (xlib, "XInternAtom"));
        const auto sync        = reinterpret_cast<Sync>        (dlsym (xlib, "XSync"));

        if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
            return;

        // The connection and the library stay open for the life of the program: a
        // server started without -noreset forgets its atoms once its last client
        // has left.
        display = openDisplay (nullptr);

        if (display == nullptr)
            return;

        for (const auto* name : vxm::windowManagerAtomNames)
            internAtom (display, name, 0);

        sync (display, 0);
    }
};

[[maybe_unused]] auto* const registered =
    ::testing::AddGlobalTestEnvironment (new WindowManagerAtomsEnvironment);
} // namespace
