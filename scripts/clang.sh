# shellcheck shell=sh
# Sourced by the sanitizer trees' configure scripts. Those trees are built with
# Debian's clang, by its versioned name where there is one, and link with lld:
# they hold many large test programs, and lld links them in a fraction of GNU
# ld's time. The release tree keeps the system's default compiler and linker,
# so every run proves a plain CMake build builds.
cc=clang-14
cxx=clang++-14
command -v "$cxx" >/dev/null 2>&1 || { cc=clang; cxx=clang++; }

# configure_clang_tree <tree> <compile flags> [cmake arguments...]
configure_clang_tree()
{
    tree=$1
    flags=$2
    shift 2
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
        -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
        "$@"
}
