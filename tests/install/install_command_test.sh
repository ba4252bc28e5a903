#!/bin/sh
# The install command as a new user runs it, in a copy of the scripts, with
# stand-ins for what it reaches outside the tree (id, sudo, su, runuser,
# chown, apt-get, dpkg-query, cmake), so nothing is really installed or built:
#   - under sudo, the packages are installed as root and the build and the
#     modules are the user's who ran sudo, in their home; a tree an earlier
#     run under sudo left owned by root is given back to them;
#   - as plain root, the modules go to root's home and the command says so;
#   - a user without root and without sudo gets one message naming the whole
#     command to run as root and the next step, and that command, run from
#     another folder, installs the packages;
#   - a user with sudo installs the packages through it and builds as themself.
#
# install_command_test.sh <the source tree's scripts folder>
set -eu
export LC_ALL=C
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' INT TERM HUP

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The tree's path has a space and a quote in it, as a copy's folder may.
repo="$work/vexmore's copy"
mkdir -p "$repo/scripts"
for script in install.sh packages.sh configure-release.sh install-modules.sh; do
    cp "$scripts/$script" "$repo/scripts/$script"
done

# Real tools the scripts use, and no others: sudo is there only where a case
# puts its stand-in.
mkdir "$work/bin"
for tool in sh dirname grep sed find head mkdir cp mv rm cat env nproc tr ln flock; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
# The interpreter itself, not a launcher on PATH that needs more of it.
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$work/bin/python3"

# The stand-ins. Who runs a command is FAKE_UID (0 root, 1000 alice); each
# writes one line to $LOG.
fakes="$work/fakes"
mkdir "$fakes"
cat >"$fakes/id" <<'EOF'
#!/bin/sh
case $* in
    -u) echo "$FAKE_UID" ;;
    "-u -- alice") echo 1000 ;;
    "-u -- root") echo 0 ;;
    *) exit 1 ;;
esac
EOF
cat >"$fakes/dpkg-query" <<'EOF'
#!/bin/sh
for package; do :; done
grep -qx "$package" "$STATE/installed" && printf 'install ok installed'
exit 0
EOF
cat >"$fakes/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $1 as $FAKE_UID" >>"$LOG"
[ "$FAKE_UID" = 0 ] || { echo "apt-get: permission denied" >&2; exit 100; }
[ "$1" = install ] || exit 0
for package; do case $package in -*|install) ;; *) echo "$package" >>"$STATE/installed" ;; esac; done
EOF
cat >"$fakes/sudo-stand-in" <<'EOF'
#!/bin/sh
echo "sudo as $FAKE_UID" >>"$LOG"
FAKE_UID=0 exec "$@"
EOF
cat >"$fakes/su" <<'EOF'
#!/bin/sh
[ "$1" = -c ] && [ $# = 2 ] || { echo "su: usage" >&2; exit 1; }
echo "su from $(pwd)" >>"$LOG"
FAKE_UID=0 HOME=$ROOT_HOME exec sh -c "$2"
EOF
cat >"$fakes/runuser" <<'EOF'
#!/bin/sh
[ "$1" = -u ] && [ "$2" = alice ] && [ "$3" = -- ] || { echo "runuser: usage" >&2; exit 1; }
shift 3
echo "runuser alice" >>"$LOG"
# As runuser does: HOME is the user's, the rest of the environment stays.
FAKE_UID=1000 HOME=$ALICE_HOME exec "$@"
EOF
cat >"$fakes/chown" <<'EOF'
#!/bin/sh
echo "chown $* as $FAKE_UID" >>"$LOG"
EOF
cat >"$fakes/cmake" <<'EOF'
#!/bin/sh
echo "cmake $1 as $FAKE_UID" >>"$LOG"
case $1 in
    -S) mkdir -p build-release && echo "CMAKE_GENERATOR:INTERNAL=Ninja" >build-release/CMakeCache.txt ;;
    --build)
        case $* in
            *"--target help") echo "vexmore_VST3: phony"; echo "vexmore_CLAP: phony" ;;
            *vexmore_VST3)
                mkdir -p build-release/vexmore_artefacts/Release/VST3/vexmore.vst3/Contents/x86_64-linux
                echo "module" >build-release/vexmore_artefacts/Release/VST3/vexmore.vst3/Contents/x86_64-linux/vexmore.so ;;
            *vexmore_CLAP)
                mkdir -p build-release/vexmore_artefacts/Release/CLAP
                echo "module" >build-release/vexmore_artefacts/Release/CLAP/vexmore.clap ;;
        esac ;;
esac
EOF
chmod +x "$fakes"/*

build_packages=$(sed -n '/^build_packages="/,/^"/p' "$scripts/packages.sh" | sed '1d;$d' | tr -s ' \n' '\n\n' | sed '/^$/d')
[ -n "$build_packages" ] || fail "no build packages found in packages.sh"

# fresh_machine: every build package missing, no tree, empty homes.
fresh_machine()
{
    rm -rf "$work/state" "$work/homes" "$repo/build-release"
    mkdir -p "$work/state" "$work/homes/root" "$work/homes/alice" "$work/elsewhere"
    : >"$work/state/installed"
}

# run_case <name> <uid> <with sudo: yes|no> [VAR=value...] [-- <command>]:
# runs the install command (or <command>, by sh) from another folder; its
# output in $work/<name>.out and .err, what the stand-ins saw in .log, its
# status in $status.
run_case()
{
    name=$1 uid=$2 withSudo=$3
    shift 3
    vars="" command=""
    while [ $# -gt 0 ]; do
        case $1 in --) command=$2; break ;; *) vars="$vars $1" ;; esac
        shift
    done
    : >"$work/$name.log"
    rm -f "$fakes/sudo"
    [ "$withSudo" = no ] || ln -s sudo-stand-in "$fakes/sudo"
    status=0
    # shellcheck disable=SC2086
    (
        cd "$work/elsewhere"
        exec env -i PATH="$fakes:$work/bin" STATE="$work/state" LOG="$work/$name.log" FAKE_UID="$uid" \
            ROOT_HOME="$work/homes/root" ALICE_HOME="$work/homes/alice" $vars \
            sh -c "${command:-\"\$0\"}" "$repo/scripts/install.sh"
    ) >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

installed_in() { [ -f "$1/.vst3/vexmore.vst3/Contents/x86_64-linux/vexmore.so" ] && [ -f "$1/.clap/vexmore.clap" ]; }
logged() { grep -qxF "$2" "$work/$1.log"; }
never_logged() { ! grep -q "$2" "$work/$1.log"; }

# 1. sudo scripts/install.sh by alice, over a tree an earlier such run left.
fresh_machine
mkdir -p "$repo/build-release"
run_case sudo 0 yes HOME="$work/homes/root" SUDO_USER=alice
[ "$status" -eq 0 ] || fail "under sudo: status $status: $(cat "$work/sudo.err")"
logged sudo "apt-get install as 0" || fail "under sudo: the packages were not installed as root: $(cat "$work/sudo.log")"
never_logged sudo "^sudo as" || fail "under sudo: sudo was called again"
logged sudo "runuser alice" || fail "under sudo: nothing ran as alice"
logged sudo "chown -R -h -- alice build-release as 0" || fail "under sudo: the tree left by root was not given back to alice"
grep "^cmake" "$work/sudo.log" | grep -qv " as 1000$" && fail "under sudo: cmake ran as root: $(cat "$work/sudo.log")"
logged sudo "cmake --build as 1000" || fail "under sudo: nothing was built as alice"
installed_in "$work/homes/alice" || fail "under sudo: the modules are not in alice's home"
[ -z "$(ls -A "$work/homes/root")" ] || fail "under sudo: root's home got $(ls -A "$work/homes/root")"
grep -qF "Installed $work/homes/alice/.vst3/vexmore.vst3" "$work/sudo.out" || fail "under sudo: the output names no module in alice's home"
grep -q "for root" "$work/sudo.out" && fail "under sudo: says it installed for root"

# 2. As plain root.
fresh_machine
run_case root 0 no HOME="$work/homes/root"
[ "$status" -eq 0 ] || fail "as root: status $status: $(cat "$work/root.err")"
logged root "apt-get install as 0" || fail "as root: the packages were not installed"
installed_in "$work/homes/root" || fail "as root: the modules are not in root's home"
grep -qF "Installed for root, in $work/homes/root" "$work/root.out" || fail "as root: does not say the modules went to root's home: $(cat "$work/root.out")"
grep -qF "run $repo/scripts/install.sh as that user" "$work/root.out" || fail "as root: does not say how to install for a user"

# 3. A user without root and without sudo: one message, then the command it
# names run as printed, then the step after it.
fresh_machine
run_case nosudo 1000 no HOME="$work/homes/alice"
[ "$status" -ne 0 ] || fail "without root or sudo: the command succeeded"
never_logged nosudo "^apt-get" || fail "without root or sudo: apt-get ran"
never_logged nosudo "^cmake" || fail "without root or sudo: the build started"
[ ! -s "$work/nosudo.out" ] || fail "without root or sudo: more than one message: $(cat "$work/nosudo.out")"
for package in $build_packages; do
    grep -qw -- "$package" "$work/nosudo.err" || fail "without root or sudo: $package is not named"
done
asRoot=$(sed -n '/as root with:$/{n;s/^ *//p;}' "$work/nosudo.err")
next=$(sed -n 's/^then run \(.*\) again\.$/\1/p' "$work/nosudo.err")
case $asRoot in su\ -c\ *) ;; *) fail "without root or sudo: no su command: $(cat "$work/nosudo.err")" ;; esac
case $next in *install.sh*) ;; *) fail "without root or sudo: no next step: $(cat "$work/nosudo.err")" ;; esac
run_case as-root 1000 no HOME="$work/homes/alice" -- "$asRoot"
[ "$status" -eq 0 ] || fail "without root or sudo: the command to run as root failed: $asRoot: $(cat "$work/as-root.err")"
logged as-root "apt-get install as 0" || fail "without root or sudo: the command to run as root installed nothing: $asRoot"
run_case next 1000 no HOME="$work/homes/alice" -- "$next"
[ "$status" -eq 0 ] || fail "without root or sudo: the next step failed: $next: $(cat "$work/next.err")"
installed_in "$work/homes/alice" || fail "without root or sudo: the next step installed nothing: $next"

# 4. A user with sudo.
fresh_machine
run_case user 1000 yes HOME="$work/homes/alice"
[ "$status" -eq 0 ] || fail "with sudo: status $status: $(cat "$work/user.err")"
logged user "sudo as 1000" || fail "with sudo: sudo was not used"
logged user "apt-get install as 0" || fail "with sudo: the packages were not installed as root"
logged user "cmake --build as 1000" || fail "with sudo: not built as the user"
installed_in "$work/homes/alice" || fail "with sudo: the modules are not in the user's home"
grep -q "for root" "$work/user.out" && fail "with sudo: says it installed for root"

[ "$failures" -eq 0 ] || exit 1
echo "install command: under sudo, as root, without sudo and with it"
