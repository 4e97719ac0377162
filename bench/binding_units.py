#!/usr/bin/env python3
"""What each binding unit costs to compile.

Compiles every unit of native/bindings/auto and the large hand-written units of native/bindings/manual with the
command the build gives it (from <build>/compile_commands.json, so at the build's flags: -O2 -g for
RelWithDebInfo), one after the other, and prints per unit the median wall time, the median compiler CPU time
(user + system, less moved by a busy machine than the wall time), the peak memory of the compiler
(/usr/bin/time -v) and the object size, with the classes and rows of the kit units the file defines. A reference
file outside the bindings (--reference) is compiled in every round, so that figures taken on a busy machine can be
compared as ratios.

--source compiles another checkout's native/ tree (for example `git archive main native | tar -x -C DIR`) with the
same commands, so that two versions are measured with one build's flags; --before DIR compiles that tree's version
of each unit right after this one's, in every round, and prints both side by side (blank where that tree has no
such unit).

    python3 bench/binding_units.py [--repeat 3] [--build build] [--source DIR] [--before DIR] [--only scene,assets]
                                   [--sizes] [--json out]
"""
import argparse
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REFERENCE = "native/renderer/gfx-gles3/GLES3CommandBuffer.cpp"
# Hand-written units measured beside the generated ones: those with a class table of their own, and the largest.
MANUAL_MIN_LINES = 300


def units(source_root):
    found = []
    auto = os.path.join(source_root, "native/bindings/auto")
    for name in sorted(os.listdir(auto)):
        if name.endswith(".cpp"):
            found.append("native/bindings/auto/" + name)
    manual = os.path.join(source_root, "native/bindings/manual")
    for name in sorted(os.listdir(manual)):
        if not name.endswith(".cpp"):
            continue
        with open(os.path.join(manual, name)) as f:
            text = f.read()
        if text.count("\n") >= MANUAL_MIN_LINES or re.search(r"kit::Unit &\w+\(\) \{", text):
            found.append("native/bindings/manual/" + name)
    return found


def commands(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    return {os.path.relpath(e["file"], ROOT): (e["directory"], shlex.split(e["command"])) for e in entries}


def retarget(command, source_root, source, obj):
    """The compile command of `source` under another source tree, writing `obj`. The build's precompiled header
    holds this tree's kit: another tree's units are compiled without it, as their own headers."""
    args = []
    skip = False
    native = os.path.join(ROOT, "native")
    other = os.path.realpath(source_root) != os.path.realpath(ROOT)
    for a in command:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c") or (other and a == "-include"):
            skip = True
            continue
        if a.endswith("ccache") or (other and a == "-Winvalid-pch"):
            continue
        if a.startswith("-I") and a[2:] == native:
            a = "-I" + os.path.join(source_root, "native")
        args.append(a)
    return args + ["-c", os.path.join(source_root, source), "-o", obj]


def measure(directory, args):
    """Wall seconds, compiler CPU seconds (user + system) and peak resident kilobytes of one compile."""
    start = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-v"] + args, cwd=directory, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        sys.exit("compile failed: %s" % args[-3])
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    cpu = sum(float(m) for m in re.findall(r"(?:User|System) time \(seconds\): ([\d.]+)", run.stderr))
    return seconds, cpu, int(peak.group(1)) if peak else 0


def unit_sizes(build, source_root, files):
    """classes and rows per source file, read from the kit units a small program links and prints."""
    accessors = {}
    for source in files:
        with open(os.path.join(source_root, source)) as f:
            for name in re.findall(r"kit::Unit &(\w+)\(\) \{", f.read()):
                accessors[name] = source
    if not accessors:
        return {}
    headers = set()
    for source in accessors.values():
        header = source.replace(".cpp", ".h").replace("_records.h", ".h").replace("native/", "", 1)
        if os.path.exists(os.path.join(source_root, "native", header)):
            headers.add(header)
    program = "#include <cstdio>\n%s\nint main() {\n%s    return 0;\n}\n" % (
        "".join('#include "%s"\n' % h for h in sorted(headers)),
        "".join('    std::printf("%s %%zu %%zu\\n", jsb::%s().classCount(), jsb::%s().memberCount());\n' %
                (source, name, name) for name, source in sorted(accessors.items())))
    link = subprocess.run(["ninja", "-C", build, "-t", "commands", "bench/bench_binding_kit"], capture_output=True,
                          text=True, check=True).stdout.strip().splitlines()[-1]
    directory, compile_kit = commands(build)["bench/binding_kit.cpp"]
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "sizes.cpp")
        with open(src, "w") as f:
            f.write(program)
        obj = os.path.join(tmp, "sizes.o")
        subprocess.run(retarget(compile_kit, source_root, src, obj), cwd=directory, check=True)
        exe = os.path.join(tmp, "sizes")
        link = link.lstrip(": &").split(" && ")[0]
        link = link.replace("bench/CMakeFiles/bench_binding_kit.dir/binding_kit.cpp.o", obj)
        link = link.replace("-o bench/bench_binding_kit", "-o " + exe)
        subprocess.run(link, shell=True, cwd=build, check=True)
        out = subprocess.run([exe], capture_output=True, text=True, check=True).stdout
    sizes = {}
    for line in out.splitlines():
        source, classes, rows = line.split()
        c, r = sizes.get(source, (0, 0))
        sizes[source] = (c + int(classes), r + int(rows))
    return sizes


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--source", default=ROOT, help="the tree whose native/ is compiled (default: this one)")
    p.add_argument("--only", default="", help="comma-separated parts of unit names")
    p.add_argument("--reference", default=REFERENCE)
    p.add_argument("--sizes", action="store_true", help="also link a program that counts classes and rows")
    p.add_argument("--before", help="another tree whose version of each unit is compiled beside this one's")
    p.add_argument("--json", help="write the figures to this file")
    a = p.parse_args()
    build = os.path.abspath(a.build)
    trees = [os.path.abspath(a.source)] + ([os.path.abspath(a.before)] if a.before else [])
    cmds = commands(build)
    files = units(trees[0])
    if a.only:
        files = [f for f in files if any(part in os.path.basename(f) for part in a.only.split(","))]
    sizes = [unit_sizes(build, tree, files) if a.sizes and tree == trees[0] else {} for tree in trees]
    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        obj = os.path.join(tmp, "unit.o")
        samples = [{f: [] for f in files + [a.reference]} for _ in trees]
        for _ in range(a.repeat):
            for source in [a.reference] + files:
                if source not in cmds:
                    sys.exit("no compile command for %s in %s" % (source, build))
                directory, command = cmds[source]
                for t, tree in enumerate(trees):
                    # The reference is compiled once a round; a unit the other tree lacks (a part split off) only here.
                    if t > 0 and (source == a.reference or not os.path.exists(os.path.join(tree, source))):
                        continue
                    seconds, cpu, peak = measure(directory, retarget(command, tree, source, obj))
                    samples[t][source].append((seconds, peak, os.path.getsize(obj), cpu))
        ref = statistics.median(s[0] for s in samples[0][a.reference])

        def figures(t, source):
            times = [s[0] for s in samples[t][source]]
            seconds = statistics.median(times)
            return {"seconds": seconds, "times": times, "ratio": seconds / ref,
                    "cpu": statistics.median(s[3] for s in samples[t][source]),
                    "peak_mb": max(s[1] for s in samples[t][source]) / 1024.0,
                    "object_mb": samples[t][source][-1][2] / 1e6}

        head = "%-48s %7s %6s %6s %8s %8s" % ("unit", "seconds", "cpu s", "x ref", "peak MB", "obj MB")
        if a.before:
            head += " | %7s %6s %6s %8s %8s" % ("before", "cpu s", "x ref", "peak MB", "obj MB")
        print(head + " %7s %5s" % ("classes", "rows"))
        for source in [a.reference] + files:
            now = figures(0, source)
            classes, rows = sizes[0].get(source, (0, 0))
            now.update({"classes": classes, "rows": rows})
            line = "%-48s %7.1f %6.1f %6.2f %8.0f %8.1f" % (source.replace("native/bindings/", ""), now["seconds"],
                                                          now["cpu"], now["ratio"], now["peak_mb"], now["object_mb"])
            if a.before and samples[1].get(source):
                before = figures(1, source)
                now["before"] = before
                line += " | %7.1f %6.1f %6.2f %8.0f %8.1f" % (before["seconds"], before["cpu"], before["ratio"],
                                                             before["peak_mb"], before["object_mb"])
            elif a.before:
                line += " | %7s %6s %6s %8s %8s" % ("", "", "", "", "")
            results[source] = now
            print(line + " %7s %5s" % (classes or "", rows or ""))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
