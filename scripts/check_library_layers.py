#!/usr/bin/env python3
"""Checks that the engine's static libraries link in one direction.

The input is the file the configure step writes (build/libraries.txt): one line per library, its name, its
archive and the engine libraries it links directly. Each library's undefined symbols must resolve in the library
itself or in one it links (directly or not). The check fails when

  - the libraries link each other (a cycle among their declared links); the symbols each takes from the other
    are listed,
  - a symbol resolves only in a library that links this one (an upward reference),
  - a symbol resolves only in a library this one does not link at all (it would link by the accident of the
    order on the command line),
  - a pair given with --below is not in that order: the upper library must link the lower one (directly or not),
    and the lower must not reach the upper.

Symbols no engine library defines (the C++ runtime, system libraries) are not the check's business.

Usage: check_library_layers.py [--nm NM] [--below LOWER UPPER ...] LIBRARIES_TXT
"""

import argparse
import os
import subprocess
import sys
from collections import defaultdict

# nm's letters for a symbol an object defines and another object can link to.
DEFINED = set("TDBRGSVWCiuv")
SHOWN = 8  # symbols listed per offending pair, unless --all
STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"


def read_libraries(path):
    libraries = {}
    order = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            name, archive, deps = fields[0], fields[1], fields[2:]
            libraries[name] = (archive, deps)
            order.append(name)
    for name, (_, deps) in libraries.items():
        for dep in deps:
            if dep not in libraries:
                sys.exit(f"{path}: {name} links {dep}, which is not listed")
    return libraries, order


def find_cycle(graph):
    """A list of names forming a cycle of links, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph[node]:
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in graph:
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def closure(graph, start):
    seen = set()
    todo = list(graph[start])
    while todo:
        node = todo.pop()
        if node in seen:
            continue
        seen.add(node)
        todo.extend(graph[node])
    seen.discard(start)
    return seen


def link_order(graph, names):
    """The order a linker reads the libraries in: every library before those it links."""
    order = []
    done = set()

    def place(node, path):
        if node in done or node in path:
            return
        path.add(node)
        for dep in graph[node]:
            place(dep, path)
        path.discard(node)
        done.add(node)
        order.append(node)

    for name in names:
        place(name, set())
    return list(reversed(order))


def symbols(nm, archive):
    """(defined, undefined) mangled external names of an archive's objects."""
    out = subprocess.run([nm, "-P", "-g", archive], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        # Member headers ("lib.a[x.o]:") and blank lines have no type letter.
        if len(parts) < 2 or parts[0].endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in DEFINED:
            defined.add(name)
    return defined, undefined - defined


def demangle(names):
    if not names:
        return []
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True)
        return [line.replace(STRING, "std::string") for line in out.stdout.splitlines()]
    except (OSError, subprocess.CalledProcessError):
        return list(names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--all", action="store_true", help="list every offending symbol")
    parser.add_argument("--below", nargs=2, action="append", default=[], metavar=("LOWER", "UPPER"),
                        help="a library that must lie below another (repeat)")
    parser.add_argument("libraries")
    args = parser.parse_args()

    libraries, names = read_libraries(args.libraries)
    graph = {name: deps for name, (_, deps) in libraries.items()}
    faults = []

    cycle = find_cycle(graph)
    if cycle:
        faults.append("libraries link each other: " + " -> ".join(cycle))

    reach = {name: closure(graph, name) for name in names}
    for lower, upper in args.below:
        unknown = [n for n in (lower, upper) if n not in libraries]
        if unknown:
            faults.append("--below names a library that is not listed: " + " ".join(unknown))
        elif lower not in reach[upper] or upper in reach[lower]:
            faults.append(f"{lower} is not below {upper}: {upper} must link it, and it must not reach {upper}")
    # Libraries in one cycle reach each other; references among them are faults of their own.
    tangled = {name: {other for other in reach[name] if name in reach[other]} for name in names}
    below = {name: reach[name] - tangled[name] for name in names}
    missing = [name for name, (archive, _) in libraries.items() if not os.path.isfile(archive)]
    if missing:
        print("FAIL not built yet: " + " ".join(missing))
        return 1
    tables = {name: symbols(args.nm, archive) for name, (archive, _) in libraries.items()}
    definers = defaultdict(set)
    for name, (defined, _) in tables.items():
        for sym in defined:
            definers[sym].add(name)

    # (user, provider) -> symbols, for references that do not go down.
    upward = defaultdict(list)
    sideways = defaultdict(list)
    mutual = defaultdict(list)
    for name in names:
        for sym in sorted(tables[name][1]):
            where = definers.get(sym)
            if not where or where & below[name]:
                continue
            for provider in sorted(where):
                if provider in tangled[name]:
                    mutual[(name, provider)].append(sym)
                elif name in below[provider]:
                    upward[(name, provider)].append(sym)
                else:
                    sideways[(name, provider)].append(sym)

    def count(syms):
        return f"{len(syms)} symbol" + ("" if len(syms) == 1 else "s")

    def listing(syms):
        count = len(syms) if args.all else SHOWN
        shown = demangle(syms[:count])
        more = f"\n      ... and {len(syms) - count} more" if len(syms) > count else ""
        return "".join(f"\n      {s}" for s in shown) + more

    for (user, provider), syms in sorted(mutual.items()):
        faults.append(f"{user} takes {count(syms)} from {provider}, and they link each other:{listing(syms)}")
    for (user, provider), syms in sorted(upward.items()):
        faults.append(f"{user} takes {count(syms)} from {provider}, which links it:{listing(syms)}")
    for (user, provider), syms in sorted(sideways.items()):
        both = (provider, user) in sideways
        note = " (the two take each other's symbols)" if both else ""
        faults.append(f"{user} takes {count(syms)} from {provider}, which it does not link{note}:"
                      f"{listing(syms)}")

    print("link order: " + " ".join(link_order(graph, names)))
    if faults:
        for fault in faults:
            print("FAIL " + fault)
        return 1
    print(f"ok: {len(names)} libraries, every reference goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
