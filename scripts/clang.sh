# Sourced by the sanitizer trees' configure scripts: sets cc and cxx to
# Debian's clang, by its versioned name where there is one. Those trees link
# with lld: they hold many large test programs, and lld links them in a
# fraction of GNU ld's time. The release tree keeps the system's default
# compiler and linker, so every run proves a plain CMake build builds.
cc=clang-14
cxx=clang++-14
command -v "$cxx" >/dev/null 2>&1 || { cc=clang; cxx=clang++; }
