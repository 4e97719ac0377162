#!/usr/bin/env python3
"""Reports the includes between the engine's folders that should form layers, and fails on a cycle or an upward one.

The folders ("rooms") are given bottom to top; a file belongs to the room with the longest matching prefix below
native/. An include of a file in a higher room is upward; a cycle is a set of rooms reaching each other through
their includes. Only quoted includes that name a file of the source tree count.

The render pipelines read the scene through the frame's view: only the files that pack the view or hand the scene
to a pipeline (SCENE_READERS) include scene headers. The files still reading scene classes are listed apart
(STILL_READING_SCENE, or those given with --still-reading); any other pipeline file that includes a scene header
fails, and so does a listed one that no longer does, so that the list only shrinks.

Usage: check_include_layers.py [--source DIR] [--room ROOM ...] [--still-reading FILE ...] [--all]
"""

import argparse
import os
import re
import sys
from collections import defaultdict

# Bottom to top: the script engine wrapper and the binding kit over it, typed arrays and geometry, assets, the
# render pipelines' shared pieces and the interfaces the scene reaches its pipeline through, the scene, the
# deforming models on it, the 2D batcher, the pipelines' shared part (with the shadow and reflection-probe flows),
# the classic pipelines, the custom one, the root's choice between them, the generated binding units with the
# members and converters beside their rows, the hand-written bindings and their registration.
ROOMS = ["bindings/jswrapper", "bindings/kit", "3d", "assets", "renderer/core", "scene", "3d/models", "2d",
         "renderer/pipeline", "renderer/pipeline/forward", "renderer/pipeline/deferred", "renderer/pipeline/custom",
         "renderer/pipeline/root", "bindings/auto", "bindings/manual"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = (".h", ".hpp", ".cpp", ".c", ".inl")
SHOWN = 6  # includes listed per offending pair, unless --all

PIPELINE = "renderer/pipeline"
SCENE = "scene"
# The pipeline files that may include scene headers: the view's producers and the bridge from the scene's root.
SCENE_READERS = {
    "renderer/pipeline/SceneCulling.cpp",
    "renderer/pipeline/RenderPipeline.cpp",
    "renderer/pipeline/PipelineSceneData.cpp",
    "renderer/pipeline/custom/NativeSceneCulling.cpp",
    "renderer/pipeline/root/RootPipeline.cpp",
}
# The pipeline files that still read scene classes instead of the view's records: none any more.
STILL_READING_SCENE = set()


def room_of(path, rooms):
    best = None
    for room in rooms:
        if path == room or path.startswith(room + "/"):
            if best is None or len(room) > len(best):
                best = room
    return best


def resolve(native, including, name):
    """The include as a path below native/, or None when it names no file of the tree."""
    local = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(native, local)):
        return local
    if os.path.isfile(os.path.join(native, name)):
        return os.path.normpath(name)
    return None


def cycles_of(graph, nodes):
    """Every elementary cycle, each once, starting at its lowest node in `nodes` order."""
    rank = {n: i for i, n in enumerate(nodes)}
    found = []

    def walk(start, node, path):
        for nxt in sorted(graph[node], key=rank.get):
            if nxt == start:
                found.append(path + [start])
            elif rank[nxt] > rank[start] and nxt not in path:
                walk(start, nxt, path + [nxt])

    for start in nodes:
        walk(start, start, [start])
    return found


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def scene_readers_failures(scene_includes, existing, still_reading):
    """The failures of the pipeline's scene includes: {pipeline file: [scene header]} of the tree scanned."""
    failures = []
    for path in sorted(scene_includes):
        if path not in SCENE_READERS and path not in still_reading:
            for header in sorted(scene_includes[path]):
                failures.append(f"FAIL pipeline file reads the scene: {path} includes {header}")
    for path in sorted(still_reading):
        if path in existing and path not in scene_includes:
            failures.append(f"FAIL {path} includes no scene header any more: take it off STILL_READING_SCENE")
    return failures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(here, "..", "native"), help="the native/ folder")
    parser.add_argument("--room", action="append", help="a room, bottom first (repeat); the eleven layers by default")
    parser.add_argument("--still-reading", action="append", metavar="FILE",
                        help="a pipeline file still reading the scene, below native/ (repeat); the list by default")
    parser.add_argument("--all", action="store_true", help="list every offending include")
    args = parser.parse_args()
    native = os.path.abspath(args.source)
    rooms = args.room or ROOMS
    rank = {room: i for i, room in enumerate(rooms)}

    # (from room, to room) -> [(including file, included file)]
    edges = defaultdict(list)
    scene_includes = defaultdict(list)  # pipeline file -> scene headers it includes
    existing = set()
    for top, _, files in os.walk(native):
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.relpath(os.path.join(top, name), native)
            existing.add(path)
            source = room_of(path, rooms)
            if source is None:
                continue
            with open(os.path.join(native, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                target_path = resolve(native, path, included)
                target = room_of(target_path, rooms) if target_path else None
                if target_path and under(path, PIPELINE) and under(target_path, SCENE):
                    scene_includes[path].append(target_path)
                if target is not None and target != source:
                    edges[(source, target)].append((path, target_path))

    graph = defaultdict(set)
    for source, target in edges:
        graph[source].add(target)
    cycles = cycles_of(graph, rooms)
    upward = sorted((pair for pair in edges if rank[pair[0]] < rank[pair[1]]), key=lambda p: (rank[p[0]], rank[p[1]]))

    print("rooms, bottom to top: " + " ".join(rooms))
    total = sum(len(v) for v in edges.values())
    print(f"includes between rooms: {total}, upward: {sum(len(edges[p]) for p in upward)}, cycles: {len(cycles)}")
    for source, target in sorted(edges, key=lambda p: (rank[p[0]], rank[p[1]])):
        print(f"  {source} -> {target}: {len(edges[(source, target)])}")
    # Rooms on a common cycle reach each other: one knot.
    knots = []
    for cycle in cycles:
        members = set(cycle)
        joined = [k for k in knots if k & members]
        for k in joined:
            knots.remove(k)
            members |= k
        knots.append(members)
    for knot in knots:
        print("FAIL knot of rooms that include each other: " + " ".join(sorted(knot, key=rank.get)))
    for cycle in cycles:
        print("FAIL cycle: " + " -> ".join(cycle))
    for pair in upward:
        listed = sorted(edges[pair])
        count = len(listed) if args.all else SHOWN
        print(f"FAIL upward {pair[0]} -> {pair[1]} ({len(listed)}):")
        for including, included in listed[:count]:
            print(f"      {including} includes {included}")
        if len(listed) > count:
            print(f"      ... and {len(listed) - count} more")
    still_reading = set(args.still_reading) if args.still_reading else STILL_READING_SCENE
    readers = scene_readers_failures(scene_includes, existing, still_reading)
    print(f"pipeline files including scene headers: {len(scene_includes)} "
          f"({len(SCENE_READERS)} may, {len(still_reading)} still listed)")
    for line in readers:
        print(line)
    if cycles or upward or readers:
        return 1
    print("ok: every include between rooms goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
