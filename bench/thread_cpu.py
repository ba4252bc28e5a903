#!/usr/bin/env python3
"""Per-thread CPU and wake-ups of a running process over a window of time.

    bench/thread_cpu.py <pid> [seconds]        (60 by default)

Reads each thread's user and system ticks (/proc/<pid>/task/<tid>/stat) and
its voluntary context switches (.../status) at the start and the end of the
window, and prints, per thread that ran, its share of one core and its
wake-ups a second, busiest first. A thread that starts or ends inside the
window is counted from its first or to its last reading."""

import os
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


def read_threads(pid):
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                stat = f.read()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                status = f.read()
        except OSError:
            continue  # ended between the listing and the reading
        # The name is in parentheses and may hold spaces or parentheses itself.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])  # utime, stime
        switches = 0
        for line in status.splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                switches = int(line.split()[1])
        threads[tid] = (name, ticks, switches)
    return threads


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0

    before = read_threads(pid)
    start = time.monotonic()
    time.sleep(seconds)
    after = read_threads(pid)
    elapsed = time.monotonic() - start

    rows = []
    for tid, (name, ticks, switches) in after.items():
        _, ticks0, switches0 = before.get(tid, (name, 0, 0))
        cpu = 100.0 * (ticks - ticks0) / TICKS / elapsed
        wakes = (switches - switches0) / elapsed
        if cpu > 0 or wakes > 0:
            rows.append((cpu, wakes, tid, name))

    rows.sort(reverse=True)
    total = sum(r[0] for r in rows)
    print(f"{elapsed:.1f} s, process {total:.2f} % of a core")
    for cpu, wakes, tid, name in rows:
        print(f"{tid:>8}  {name:<16} {cpu:6.2f} %  {wakes:7.1f} wake-ups/s")


if __name__ == "__main__":
    main()
