# shellcheck shell=sh
# Sourced by the tests' runners (run-isolated.sh, run-on-fresh-display.sh).
# scratch_folder <name>: makes and prints a folder <name>.<this shell's id>.XXXXXX
# in the temporary folder, first removing those of the name whose maker has
# gone: a runner killed outright (ctest's time-out, the test command's last
# resort) runs no trap, so the next one sweeps what it left.
scratch_folder()
{
    tmp=${TMPDIR:-/tmp}
    for left in "$tmp/$1".[0-9]*.??????; do
        maker=${left#"$tmp/$1".}
        maker=${maker%%.*}
        case $maker in ''|*[!0-9]*) continue ;; esac
        [ -d "/proc/$maker" ] || rm -rf "$left"
    done
    mktemp -d "$tmp/$1.$$.XXXXXX"
}
