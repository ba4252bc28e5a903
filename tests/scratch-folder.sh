# shellcheck shell=sh
# Sourced by the tests' runners (run-isolated.sh, run-on-fresh-display.sh), the
# library order test and the test command. A runner's folder is named
# <name>.<runner's id>.XXXXXX: a runner killed outright (ctest stopping its
# tests, ctest's time-out, the test command's last resort) runs no trap, and
# its folder is swept once it has gone.

# sweep_scratch_folders <name>: removes the folders of the name whose runner has gone.
sweep_scratch_folders()
{
    tmp=${TMPDIR:-/tmp}
    for left in "$tmp/$1".[0-9]*.??????; do
        runner=${left#"$tmp/$1".}
        runner=${runner%%.*}
        case $runner in ''|*[!0-9]*) continue ;; esac
        # Gone, or ended and not yet reaped.
        state=""
        { read -r stat <"/proc/$runner/stat"; } 2>/dev/null && state=${stat##*) } && state=${state%% *}
        case $state in ''|Z|X) rm -rf "$left" ;; esac
    done
}

# scratch_folder <name>: sweeps, then makes and prints a folder of the name for this shell.
scratch_folder()
{
    sweep_scratch_folders "$1"
    mktemp -d "${TMPDIR:-/tmp}/$1.$$.XXXXXX"
}
