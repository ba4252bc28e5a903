#!/bin/sh
# Installs built plug-in modules for the current user, as ~/.vst3/vexmore.vst3
# and ~/.clap/vexmore.clap (scripts/install.sh builds them, then runs this).
#   scripts/install-modules.sh <vexmore.vst3 bundle> [<vexmore.clap>]
#
# A host that has the instrument loaded keeps the module file it mapped: were
# that file written over in place, the code would change under the running host
# and kill it. So each module is copied to a hidden name beside its destination
# and renamed into place once complete; the host keeps the old file until it
# loads the plug-in again. What a killed install left is swept first (only the
# names made here), and an old bundle it had moved aside comes back if it never
# got its replacement. Installs into one folder take turns (flock, from
# util-linux), so the sweep finds only what an install that has ended left,
# never another's work in progress.
set -eu

command -v flock >/dev/null 2>&1 || { echo "install-modules.sh: flock (util-linux) is needed" >&2; exit 1; }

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

# replace <source> <folder> <name>: copies a file or a bundle folder to a hidden
# name in <folder>, then renames it to <name>. A folder cannot be renamed over a
# folder, so an old bundle is first renamed aside; between the two renames the
# bundle is missing for an instant, but never there half copied.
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
        aside="$2/.$3.old-$$"
        mv -T -- "$2/$3" "$aside"
        mv -T -- "$fresh" "$2/$3"
        rm -rf -- "$aside"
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
