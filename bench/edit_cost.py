#!/usr/bin/env python3
"""What an edit of one header costs: the compile time of every object that rebuilds after it, summed.

Touches the header in the source tree of each build folder given, lists the objects built over it (links are left
out), rebuilds just those with the compiler cache off and sums, from the build's .ninja_log, each compile's end
minus its start; the user and system CPU of the whole rebuild are taken too. With
two build folders (an old and a new tree, say) the rounds alternate between them, so that both see the same load
on a shared machine, and the medians over the rounds are printed side by side.

On a shared machine the load moves a round by a tenth either way. With --paired (two build folders) nothing is
rebuilt: each object's compile command of the one folder and of the other start at the same moment (--jobs pairs
at once, output to a temporary folder), each timed by its own CPU time, so that both sides of every object meet the
same load; the sums, their ratio and that of the objects both folders rebuild are printed per round.

With --yardstick SOURCE (one build folder) nothing is rebuilt either: each object's compile starts at the same
moment as one of SOURCE's, and its cost is its CPU time over that of the yardstick beside it; the sum of those is
the edit's cost in compiles of SOURCE, which the load moves far less than seconds. The sum is given over all
objects and over those outside tests/ and bench/.

    python3 bench/edit_cost.py BUILD [BUILD2] [--header native/bindings/kit/jsb_kit.h] [--rounds 2] [--jobs 3]
    python3 bench/edit_cost.py OLD_BUILD NEW_BUILD --paired [--rounds 2] [--jobs 2]
    python3 bench/edit_cost.py BUILD --yardstick native/renderer/gfx-gles3/GLES3CommandBuffer.cpp [--rounds 3]
"""
import argparse
import json
import os
import re
import shlex
import statistics
import subprocess
import tempfile
import time


def source_dir(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit("%s: no CMAKE_HOME_DIRECTORY in CMakeCache.txt" % build)


def stale_objects(build, header):
    """The objects (and precompiled headers) that include the header, from Ninja's record of what each compile
    read, and those compiled over such a precompiled header (an input of their build line); only those built before,
    so that a folder that never built some objects only rebuilds its own."""
    path = os.path.realpath(header)
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    stale, output = set(), None
    for line in deps.splitlines():
        if line and not line[0].isspace():
            output = line.split(":", 1)[0]
        elif line.strip() and os.path.realpath(os.path.join(build, line.strip())) == path:
            stale.add(output)
    headers = {o for o in stale if o.endswith(".gch")}
    with open(os.path.join(build, "build.ninja")) as f:
        for line in f:
            if line.startswith("build ") and ".o:" in line:
                out, inputs = line[len("build "):].split(": ", 1)
                if headers & set(inputs.split()):
                    stale.add(out)
    return sorted(o for o in stale if re.search(r"\.(o|gch)$", o) and os.path.exists(os.path.join(build, o)))


def log_lines(build):
    with open(os.path.join(build, ".ninja_log")) as f:
        return f.readlines()


def rebuild(build, header, jobs):
    header = os.path.join(source_dir(build), header)
    os.utime(header)
    objects = stale_objects(build, header)
    env = dict(os.environ, CCACHE_DISABLE="1")
    start = os.times()
    wall = time.monotonic()
    subprocess.run(["ninja", "-C", build, "-j%d" % jobs] + objects, env=env, stdout=subprocess.DEVNULL, check=True)
    wall = time.monotonic() - wall
    end = os.times()
    # Ninja may compact its log, so each object's last record is read rather than the lines added.
    last = {}
    for line in log_lines(build):
        fields = line.rstrip("\n").split("\t")
        if len(fields) >= 4:
            last[fields[3]] = (int(fields[1]) - int(fields[0])) / 1000.0
    summed = sum(last[o] for o in objects if o in last)
    compiled = sum(1 for o in objects if o in last)
    cpu = (end.children_user - start.children_user) + (end.children_system - start.children_system)
    return summed, compiled, cpu, wall


def compile_command(build, obj):
    """One object's compile, without the compiler cache's launcher and without writing its dependency file (the
    build folder is left as it is; the rounds point the output at a scratch folder)."""
    line = subprocess.run(["ninja", "-C", build, "-t", "commands", "-s", obj], capture_output=True, text=True,
                          check=True).stdout.strip().splitlines()[-1]
    words = shlex.split(line)
    while words and (words[0].endswith("ccache-launcher.sh") or os.path.basename(words[0]) == "ccache"):
        words.pop(0)
    kept = []
    for word in words:
        if kept and kept[-1] in ("-MT", "-MF"):
            kept.pop()
        elif word != "-MD":
            kept.append(word)
    return kept


def compile_commands(build, header):
    header = os.path.join(source_dir(build), header)
    return {obj: compile_command(build, obj) for obj in stale_objects(build, header)}


def paired_round(sides, jobs, scratch):
    """One round: the objects' compiles of both sides, those of one object started together; CPU seconds of each."""
    queue = []
    for obj in sorted(set(sides[0][1]) | set(sides[1][1])):
        for side, (build, commands) in enumerate(sides):
            if obj in commands:
                queue.append((side, obj, commands[obj], build))
    return run_pairs(queue, sides, jobs, scratch)


def run_pairs(queue, sides, jobs, scratch):
    """Runs the queue (side, object, command, folder) in its order, the entries of one object (one per side) started
    together once there is room for all of them, at most two per job at once; CPU seconds of each."""
    groups = []
    for n, (side, obj, words, build) in enumerate(queue):
        words = list(words)
        words[words.index("-o") + 1] = os.path.join(scratch, "%d-%d-%s" % (side, n, os.path.basename(obj)))
        if groups and groups[-1][0][1] == obj:
            groups[-1].append((side, obj, words, build))
        else:
            groups.append([(side, obj, words, build)])
    times = ({}, {})
    running = {}
    while groups or running:
        while groups and len(running) + len(groups[0]) <= max(2 * jobs, len(groups[0])):
            for side, obj, words, build in groups.pop(0):
                process = subprocess.Popen(words, cwd=build, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                running[process.pid] = (side, obj, process)
        pid, status, usage = os.wait4(-1, 0)
        if pid not in running:
            continue
        side, obj, process = running.pop(pid)
        process.returncode = status  # reaped here, not by the process object
        if status != 0:
            raise SystemExit("%s: the compile of %s failed" % (sides[side][0], obj))
        times[side][obj] = usage.ru_utime + usage.ru_stime
    return times


def paired(builds, header, rounds, jobs):
    sides = [(b, compile_commands(b, header)) for b in builds]
    sums, common_sums = ([], []), ([], [])
    with tempfile.TemporaryDirectory() as scratch:
        for r in range(rounds):
            times = paired_round(sides, jobs, scratch)
            common = set(times[0]) & set(times[1])
            for side in (0, 1):
                sums[side].append(sum(times[side].values()))
                common_sums[side].append(sum(times[side][o] for o in common))
            print("round %d: %.1f s over %d objects, %.1f s over %d; second / first %.3f; the %d both rebuild %.3f"
                  % (r + 1, sums[0][-1], len(times[0]), sums[1][-1], len(times[1]), sums[1][-1] / sums[0][-1],
                     len(common), common_sums[1][-1] / common_sums[0][-1]), flush=True)
    first, second = statistics.median(sums[0]), statistics.median(sums[1])
    print("medians: %s %.1f s, %s %.1f s, second / first %.3f" % (builds[0], first, builds[1], second, second / first))
    for side in (0, 1):
        only = sorted(set(sides[side][1]) - set(sides[1 - side][1]))
        if only:
            print("only %s rebuilds: %s" % (builds[side], ", ".join(os.path.basename(o) for o in only)))


def yardstick_objects(build, source):
    path = os.path.realpath(os.path.join(source_dir(build), source))
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        if os.path.realpath(os.path.join(entry["directory"], entry["file"])) == path:
            words = shlex.split(entry["command"])
            return os.path.relpath(os.path.join(entry["directory"], words[words.index("-o") + 1]), build)
    raise SystemExit("%s: %s is not compiled in this folder" % (build, source))


def yardstick(build, header, source, rounds, jobs):
    """Each stale object beside one compile of the yardstick; the edit's cost in yardstick compiles per round."""
    commands = compile_commands(build, header)
    stick = compile_command(build, yardstick_objects(build, source))
    sides = [(build, commands), (build, {})]
    totals, own, each = [], [], {o: [] for o in commands}
    with tempfile.TemporaryDirectory() as scratch:
        for r in range(rounds):
            queue = []
            for obj in sorted(commands):
                queue += [(0, obj, commands[obj], build), (1, obj, stick, build)]
            times = run_pairs(queue, sides, jobs, scratch)
            ratios = {o: times[0][o] / times[1][o] for o in commands}
            for o in commands:
                each[o].append(ratios[o])
            engine = [o for o in ratios if not re.search(r"/(tests|bench)/", "/" + o)]
            totals.append(sum(ratios.values()))
            own.append(sum(ratios[o] for o in engine))
            print("round %d: %.1f compiles of %s over %d objects (%.1f s beside %.1f s); %.1f over the %d outside "
                  "tests/ and bench/" % (r + 1, totals[-1], os.path.basename(source), len(ratios),
                                         sum(times[0].values()), sum(times[1].values()), own[-1], len(engine)),
                  flush=True)
    print("medians: %.1f compiles over all, %.1f outside tests/ and bench/" % (statistics.median(totals),
                                                                               statistics.median(own)))
    costliest = sorted(each, key=lambda o: -statistics.median(each[o]))[:10]
    print("costliest: " + ", ".join("%s %.2f" % (os.path.basename(o), statistics.median(each[o])) for o in costliest))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--header", default="native/bindings/kit/jsb_kit.h")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--paired", action="store_true")
    parser.add_argument("--yardstick", metavar="SOURCE")
    args = parser.parse_args()
    if args.yardstick:
        if len(args.builds) != 1:
            raise SystemExit("--yardstick times one build folder")
        yardstick(args.builds[0], args.header, args.yardstick, args.rounds, args.jobs)
        return
    if args.paired:
        if len(args.builds) != 2:
            raise SystemExit("--paired compares two build folders")
        paired(args.builds, args.header, args.rounds, args.jobs)
        return
    results = {b: [] for b in args.builds}
    for r in range(args.rounds):
        for b in args.builds:
            summed, compiled, cpu, wall = rebuild(b, args.header, args.jobs)
            results[b].append((summed, compiled, cpu, wall))
            print("round %d %s: %.1f s summed over %d objects, %.1f s user+sys, %.1f s wall"
                  % (r + 1, b, summed, compiled, cpu, wall), flush=True)
    for b in args.builds:
        runs = results[b]
        print("%s: median %.1f s summed, %d objects, %.1f s user+sys, %.1f s wall"
              % (b, statistics.median(x[0] for x in runs), runs[-1][1], statistics.median(x[2] for x in runs),
                 statistics.median(x[3] for x in runs)))
    if len(args.builds) == 2:
        old, new = (statistics.median(x[0] for x in results[b]) for b in args.builds)
        print("summed compile time, second / first: %.3f" % (new / old))


if __name__ == "__main__":
    main()
