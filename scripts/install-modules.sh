#!/bin/sh
# Installs built plug-in modules for the current user, as ~/.vst3/vexmore.vst3
# and ~/.clap/vexmore.clap (scripts/install.sh builds them, then runs this).
#   scripts/install-modules.sh <vexmore.vst3 bundle> [<vexmore.clap>]
#
# A host that has the instrument loaded keeps the module file it mapped: were
# that file written over in place, the code would change under the running host
# and kill it. So each module is copied to a hidden name beside its destination
# and renamed into place once complete; the host keeps the old file until it
# loads the plug-in again. A bundle is a folder, which rename() cannot put over
# another, so the new bundle and the old are exchanged in one step: a host that
# scans at any moment finds one of them whole under the bundle's name. What a
# killed install left is swept first (only the names made here), and an old
# bundle it had moved aside comes back if it never got its replacement.
# Installs into one folder take turns (flock, from util-linux, on a lock file
# left beside the modules), so the sweep finds only what an install that has
# ended left, never another's work in progress.
set -eu

command -v flock >/dev/null 2>&1 || { echo "install-modules.sh: flock (util-linux) is needed" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "install-modules.sh: python3 is needed" >&2; exit 1; }

vst3=$1
clap=${2:-}

# sweep <folder> <name>: removes .<name>.install-<pid> and .<name>.old-<pid>,
# after putting .<name>.old-<pid> back as <name> if <name> is missing.
sweep()
{
    for leftover in "$1/.$2.old-"* "$1/.$2.install-"*; do
        [ -e "$leftover" ] || [ -L "$leftover" ] || continue
        suffix=${leftover##*-}
        case $suffix in '' | *[!0-9]*) continue ;; esac
        case $leftover in
            "$1/.$2.old-$suffix")
                if [ ! -e "$1/$2" ] && [ ! -L "$1/$2" ]; then
                    mv -T -- "$leftover" "$1/$2"
                    continue
                fi ;;
        esac
        rm -rf -- "$leftover"
    done
}

# exchange <path> <other path>: swaps the two names in one step, with Linux's
# renameat2(RENAME_EXCHANGE) (coreutils 9.1's mv has no --exchange). Status 3
# when the filesystem or the kernel offers no such step; nothing moved then.
exchange()
{
    python3 -I -c '
import ctypes, errno, os, sys
libc = ctypes.CDLL(None, use_errno=True)
renameat2 = getattr(libc, "renameat2", None)
if renameat2 is None:
    sys.exit(3)  # a C library older than glibc 2.28
renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
AT_FDCWD, RENAME_EXCHANGE = -100, 2
if renameat2(AT_FDCWD, os.fsencode(sys.argv[1]), AT_FDCWD, os.fsencode(sys.argv[2]), RENAME_EXCHANGE) == 0:
    sys.exit(0)
code = ctypes.get_errno()
# EINVAL: the filesystem refuses the flag; ENOSYS: the kernel has no renameat2.
if code in (errno.EINVAL, errno.ENOSYS, errno.EOPNOTSUPP):
    sys.exit(3)
print("install-modules.sh: cannot exchange %s and %s: %s" % (sys.argv[1], sys.argv[2], os.strerror(code)), file=sys.stderr)
sys.exit(1)
' "$1" "$2"
}

# replace <source> <folder> <name>: copies a file or a bundle folder to a hidden
# name in <folder>, then puts it in place as <name>: a file or a first bundle
# by a rename, a bundle over an old one by an exchange, after which the hidden
# name holds the old bundle until it is removed. Where the filesystem refuses
# the exchange, the old bundle is renamed aside first: the bundle is missing for
# an instant then (the next install brings it back if this one is killed
# there), but never there half copied.
replace()
{
    mkdir -p -- "$2"
    # Held on descriptor 9 until this install into the folder is done; it goes
    # with the install (and the copy it started) however they end.
    exec 9>>"$2/.$3.lock"
    flock 9
    sweep "$2" "$3"
    fresh="$2/.$3.install-$$"
    cp -R -- "$1" "$fresh"
    if [ -d "$fresh" ] && { [ -e "$2/$3" ] || [ -L "$2/$3" ]; }; then
        exchanged=0
        exchange "$fresh" "$2/$3" || exchanged=$?
        case $exchanged in
            0) rm -rf -- "$fresh" ;;
            3)
                aside="$2/.$3.old-$$"
                mv -T -- "$2/$3" "$aside"
                mv -T -- "$fresh" "$2/$3"
                rm -rf -- "$aside" ;;
            *) exit "$exchanged" ;;
        esac
    else
        mv -fT -- "$fresh" "$2/$3"
    fi
    exec 9>&-
    echo "Installed $2/$3"
}

replace "$vst3" "$HOME/.vst3" vexmore.vst3
if [ -n "$clap" ]; then
    replace "$clap" "$HOME/.clap" vexmore.clap
fi
