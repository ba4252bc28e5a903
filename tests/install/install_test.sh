#!/bin/sh
# The install step, run with stand-in modules (two builds of a small library)
# under a home of its own, while a process holds the installed modules loaded
# as a running host does:
#   - that process keeps calling the code it loaded, and the bytes it mapped do
#     not change, when a new build is installed over it;
#   - an install killed before or after any of its copies, renames and
#     exchanges leaves each module, the bundle too, old or new and complete
#     under its name (on a filesystem that refuses to exchange two names, the
#     bundle at worst moved aside), and the next install, failed or not, puts
#     the bundle back, sweeps what the killed one left, and keeps every other
#     file in the folders;
#   - installs run at once take turns: each succeeds and leaves the bundle of
#     one of them whole, and one waiting while another is killed goes on,
#     sweeps what the killed one left, and installs whole.
#
# install_test.sh <scripts/install-modules.sh> <module_holder> <build 1 module> <build 2 module>
#                 <library refusing exchanges, to preload>
set -eu
export LC_ALL=C
install=$1
holder=$2
build1=$3
build2=$4
refusing=$5
# Preloaded into every install while the rows of a filesystem that refuses to
# exchange two names run; empty otherwise.
refusal=""
work=$(mktemp -d)
holding=""
installing=""

leftovers()
{
    trap '' INT TERM HUP
    [ -z "$installing" ] || kill -KILL "-$installing" 2>/dev/null || true
    [ -z "$holding" ] || kill -KILL "$holding" 2>/dev/null || true
    rm -rf "$work"
}
trap leftovers EXIT
trap 'exit 143' INT TERM HUP

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Two builds, each as a bundle folder and as a single module file; and two
# more of them whose bundles hold many files, as a bundle with its resources
# does, for installs run at once.
for build in 1 2 3 4; do
    mkdir -p "$work/build$build/vexmore.vst3/Contents/x86_64-linux" "$work/build$build/vexmore.vst3/Contents/Resources"
    module=$build1
    [ $((build % 2)) = 1 ] || module=$build2
    cp "$module" "$work/build$build/vexmore.vst3/Contents/x86_64-linux/vexmore.so"
    echo "build $build" >"$work/build$build/vexmore.vst3/Contents/Resources/moduleinfo.json"
    cp "$module" "$work/build$build/vexmore.clap"
done
for build in 3 4; do
    resources="$work/build$build/vexmore.vst3/Contents/Resources"
    file=1
    while [ "$file" -le 300 ]; do
        echo "build $build, file $file" >"$resources/$file.txt"
        file=$((file + 1))
    done
done

# The interpreter the install's exchange runs, itself rather than a launcher
# on PATH that starts it (a version manager's costs a second a call on a busy
# machine).
mkdir "$work/python"
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$work/python/python3"
PATH="$work/python:$PATH"
export PATH

# The copy, rename and exchange tools the install runs, each able to stop dead
# before or after its real work (the Nth call of any, counted together). The
# stop names the tool and the paths it was given.
mkdir "$work/tools"
for tool in cp mv python3; do
    real=$(command -v "$tool")
    cat >"$work/tools/$tool" <<EOF
#!/bin/sh
calls=\$(( \$(cat "\$STOP_CALLS") + 1 ))
echo \$calls >"\$STOP_CALLS"
stop()
{
    reached="\$1 $tool"
    shift
    for argument; do case \$argument in /*) reached="\$reached \$argument" ;; esac; done
    echo "\$reached" >"\$STOP_REACHED"
    exec sleep 600
}
[ "\$calls:before" = "\$STOP_AT" ] && stop before "\$@"
# A call that fails (an exchange the filesystem refuses) can stop after, too.
status=0
"$real" "\$@" || status=\$?
[ "\$calls:after" = "\$STOP_AT" ] && stop after "\$@"
exit \$status
EOF
    chmod +x "$work/tools/$tool"
done

home="$work/home"

# run_install <build> [<stop>]: installs a build; with <stop> (N:before or
# N:after), the install is killed where it stops.
run_install()
{
    if [ -z "${2:-}" ]; then
        HOME=$home LD_PRELOAD=$refusal "$install" "$work/build$1/vexmore.vst3" "$work/build$1/vexmore.clap" >/dev/null
        return
    fi
    start_stopping_install "$@"
    kill_install
}

# start_stopping_install <build> <stop>: starts an install of a build that
# stops (N:before or N:after) and waits there, and returns once it stopped.
start_stopping_install()
{
    echo 0 >"$work/calls"
    rm -f "$work/reached"
    HOME=$home LD_PRELOAD=$refusal PATH="$work/tools:$PATH" STOP_CALLS="$work/calls" STOP_AT=$2 STOP_REACHED="$work/reached" \
        perl -e 'setpgrp (0, 0); exec @ARGV' "$install" "$work/build$1/vexmore.vst3" "$work/build$1/vexmore.clap" \
        >/dev/null &
    installing=$!
    while [ ! -s "$work/reached" ] && kill -0 "$installing" 2>/dev/null; do sleep 0.05; done
}

# kill_install: kills the stopping install, and all it started.
kill_install()
{
    kill -KILL "-$installing" 2>/dev/null || true
    wait "$installing" 2>/dev/null || true
    installing=""
}

# child_running <pid> <command>: whether a child of the process runs the command.
child_running()
{
    for stat in /proc/[0-9]*/stat; do
        { read -r _ command _ parent _ <"$stat"; } 2>/dev/null || continue
        [ "$parent" = "$1" ] && [ "$command" = "($2)" ] && return 0
    done
    return 1
}

# installed_build <name>: which build is installed under <name>, "missing",
# or "damaged" when it is neither build whole.
installed_build()
{
    case $1 in
        vexmore.clap) path=$home/.clap/vexmore.clap ;;
        vexmore.vst3) path=$home/.vst3/vexmore.vst3 ;;
    esac
    if [ ! -e "$path" ]; then echo missing; return; fi
    for build in 1 2 3 4; do
        if [ -d "$path" ]; then
            diff -r "$path" "$work/build$build/$1" >/dev/null 2>&1 && { echo "$build"; return; }
        else
            cmp -s "$path" "$work/build$build/$1" && { echo "$build"; return; }
        fi
    done
    echo damaged
}

# start_holder: loads the installed modules in a process that keeps them.
start_holder()
{
    rm -f "$work/go" "$work/held"
    mkfifo "$work/go"
    exec 3<>"$work/go"
    "$holder" "$home/.clap/vexmore.clap" "$home/.vst3/vexmore.vst3/Contents/x86_64-linux/vexmore.so" \
        <"$work/go" >"$work/held" 2>"$work/held.err" &
    holding=$!
    while ! grep -qx loaded "$work/held" 2>/dev/null && kill -0 "$holding" 2>/dev/null; do sleep 0.05; done
}

# release_holder <case>: lets the holder call into its modules again.
release_holder()
{
    echo go >&3
    status=0
    wait "$holding" || status=$?
    holding=""
    exec 3>&-
    [ "$status" -eq 0 ] || fail "$1: the process holding the modules ended with status $status: $(cat "$work/held.err")"
}

# The folders hold exactly the installed names and the foreign files planted.
check_folders()
{
    for folder in .clap .vst3; do
        found=$(cd "$home/$folder" && ls -A | tr '\n' ' ')
        case $folder in
            .clap) wanted=".vexmore.clap.install-mine .vexmore.clap.lock .vexmore.clap.old-1x notes vexmore.clap " ;;
            .vst3) wanted=".vexmore.vst3.install- .vexmore.vst3.lock .vexmore.vst3.old-12.bak other.vst3 vexmore.vst3 " ;;
        esac
        [ "$found" = "$wanted" ] || fail "$1: ~/$folder holds [$found], not [$wanted]"
    done
}

# Fresh home: build 1 installed, with other files beside it that are not ours,
# some with names close to the install's own.
fresh_home()
{
    rm -rf "$home"
    mkdir -p "$home/.clap" "$home/.vst3/other.vst3"
    for name in .vexmore.clap.install-mine .vexmore.clap.old-1x notes; do echo keep >"$home/.clap/$name"; done
    for name in .vexmore.vst3.install- .vexmore.vst3.old-12.bak; do echo keep >"$home/.vst3/$name"; done
    run_install 1
}

# 1. Installed over a running host's modules, twice (with and without a bundle there).
fresh_home
start_holder
grep -q "build 1" "$work/held" || fail "the holder did not load build 1: $(cat "$work/held" "$work/held.err")"
run_install 2
[ "$(installed_build vexmore.clap)" = 2 ] || fail "build 2 not installed as vexmore.clap"
[ "$(installed_build vexmore.vst3)" = 2 ] || fail "build 2 not installed as vexmore.vst3"
[ -r "$home/.clap/vexmore.clap" ] && [ -r "$home/.vst3/vexmore.vst3/Contents/x86_64-linux/vexmore.so" ] \
    || fail "an installed module cannot be read"
check_folders "installed over"
release_holder "installed over"

# 2. Killed at every step of an install over a running host's modules, on a
# filesystem that exchanges two names in one step and on one that refuses to.
# Where it refuses, the bundle is moved aside before the new one is renamed in:
# a kill there must find it missing, or the refusal never reached the install.
for filesystem in exchanging refusing; do
    case $filesystem in
        exchanging) refusal="" ;;
        refusing) refusal=$refusing ;;
    esac
    steps=$(
        fresh_home
        run_install 2 99:after
        cat "$work/calls"
    )
    [ "$steps" -ge 4 ] || fail "$filesystem: the install ran $steps copies, renames and exchanges"
    [ "$filesystem" = exchanging ] && exchangingSteps=$steps
    missingKills=0
    step=1
    while [ "$step" -le "$steps" ]; do
        for when in before after; do
            fresh_home
            start_holder
            run_install 2 "$step:$when"
            case="$filesystem, killed $when step $step: $(cut -d' ' -f2- "$work/reached")"

            for name in vexmore.clap vexmore.vst3; do
                state=$(installed_build $name)
                case $filesystem:$name:$state in
                    *:1 | *:2) ;;
                    refusing:vexmore.vst3:missing) missingKills=$((missingKills + 1)) ;;
                    *) fail "$case: $name is $state" ;;
                esac
            done

            # A failed install puts back a bundle moved aside and leaves the rest.
            HOME=$home LD_PRELOAD=$refusal "$install" "$work/no-such-build/vexmore.vst3" "$work/no-such-build/vexmore.clap" \
                >/dev/null 2>&1 && fail "$case: an install of a missing build succeeded"
            [ "$(installed_build vexmore.vst3)" != missing ] || fail "$case: the bundle moved aside stayed missing"

            run_install 2
            [ "$(installed_build vexmore.clap)" = 2 ] && [ "$(installed_build vexmore.vst3)" = 2 ] \
                || fail "$case: the next install did not install build 2"
            check_folders "$case, then installed again"
            release_holder "$case"
        done
        step=$((step + 1))
    done
    [ "$filesystem" = exchanging ] || [ "$missingKills" -gt 0 ] \
        || fail "$filesystem: no kill found the bundle moved aside: the exchange was not refused"
done
refusal=""
steps=$exchangingSteps

# 3. Installs run at once, round after round, with bundles of many files.
fresh_home
rounds=4
round=1
while [ "$round" -le "$rounds" ]; do
    runs=""
    for build in 3 4 3; do
        HOME=$home "$install" "$work/build$build/vexmore.vst3" "$work/build$build/vexmore.clap" \
            >"$work/run-$round-$build-$$" 2>&1 &
        runs="$runs $!"
    done
    for run in $runs; do
        wait "$run" || fail "round $round: an install run beside others failed"
    done
    # Each folder's last install may be another run's.
    case $(installed_build vexmore.vst3):$(installed_build vexmore.clap) in
        [34]:[12]) ;;
        *) fail "round $round: the bundle is $(installed_build vexmore.vst3), the module $(installed_build vexmore.clap)" ;;
    esac
    check_folders "round $round of installs run at once"
    rm -f "$work/run-$round-"*
    round=$((round + 1))
done

# 4. An install killed at any step while another waits its turn.
step=1
while [ "$step" -le "$steps" ]; do
    for when in before after; do
        fresh_home
        start_stopping_install 2 "$step:$when"
        case="killed $when step $step with another waiting: $(cut -d' ' -f2- "$work/reached")"
        HOME=$home "$install" "$work/build3/vexmore.vst3" "$work/build3/vexmore.clap" >/dev/null 2>&1 &
        waiting=$!
        while ! child_running "$waiting" flock && kill -0 "$waiting" 2>/dev/null; do sleep 0.05; done
        kill -0 "$waiting" 2>/dev/null || fail "$case: the other install did not wait its turn"
        kill_install
        wait "$waiting" || fail "$case: the waiting install failed"
        [ "$(installed_build vexmore.vst3)" = 3 ] && [ "$(installed_build vexmore.clap)" = 1 ] \
            || fail "$case: the waiting install did not install its build whole"
        check_folders "$case"
    done
    step=$((step + 1))
done

[ "$failures" -eq 0 ] || exit 1
echo "install: a running host kept its modules; $steps steps killed before and after" \
    "(and those of a filesystem refusing exchanges);" \
    "$rounds rounds of installs at once; one killed at each step while another waited"
