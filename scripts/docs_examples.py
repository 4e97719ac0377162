#!/usr/bin/env python3
"""Keeps the script examples of the guide the same text as the games the test suite runs.

An example in a Markdown file under docs/ is a fenced block right after a marker line naming its file:

    <!-- example: tests/games/guide-hello/main.js -->
    ```js
    ... the file's text ...
    ```

    python3 scripts/docs_examples.py           checks: every marked block is its file's text, every script block
                                               (```js) is marked, every game under tests/games/guide-* is quoted
    python3 scripts/docs_examples.py --write   rewrites the marked blocks from their files
"""
import argparse
import pathlib
import re
import sys

MARKER = re.compile(r'^<!-- example: (?P<path>\S+) -->$')
FENCE = '```'
SCRIPT_LANGUAGES = ('js', 'javascript')


def blocks(lines):
    """(index of the opening fence, index of the closing fence, language, marked path or None) of each block."""
    found = []
    i = 0
    while i < len(lines):
        if lines[i].startswith(FENCE):
            language = lines[i][len(FENCE):].strip()
            end = i + 1
            while end < len(lines) and lines[end].rstrip('\n') != FENCE:
                end += 1
            marker = MARKER.match(lines[i - 1].rstrip('\n')) if i > 0 else None
            found.append((i, end, language, marker.group('path') if marker else None))
            i = end + 1
        else:
            i += 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--write', action='store_true', help='rewrite the marked blocks from their files')
    parser.add_argument('--root', default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    args = parser.parse_args()
    root = args.root
    problems = []
    quoted = set()
    for doc in sorted((root / 'docs').rglob('*.md')):
        lines = doc.read_text(encoding='utf-8').splitlines(keepends=True)
        name = doc.relative_to(root)
        out = []
        at = 0
        for start, end, language, path in blocks(lines):
            out.extend(lines[at:start + 1])
            body = lines[start + 1:end]
            if end >= len(lines):
                problems.append('%s:%d: the block is not closed' % (name, start + 1))
            elif path is None:
                if language in SCRIPT_LANGUAGES:
                    problems.append('%s:%d: a script block without an example marker: make it a game under '
                                    'tests/games/guide-* and mark it' % (name, start + 1))
            else:
                source = root / path
                if not source.is_file():
                    problems.append('%s:%d: %s does not exist' % (name, start, path))
                else:
                    quoted.add(source.resolve())
                    text = source.read_text(encoding='utf-8')
                    if not text.endswith('\n'):
                        text += '\n'
                    if ''.join(body) != text:
                        if args.write:
                            body = text.splitlines(keepends=True)
                        else:
                            problems.append('%s:%d: the block differs from %s (python3 scripts/docs_examples.py '
                                            '--write rewrites it)' % (name, start + 1, path))
            out.extend(body)
            at = end
        out.extend(lines[at:])
        if args.write and out != lines:
            doc.write_text(''.join(out), encoding='utf-8')
            print('rewrote %s' % name)
    for game in sorted((root / 'tests' / 'games').glob('guide-*/main.js')):
        if game.resolve() not in quoted:
            problems.append('%s is quoted by no page under docs/' % game.relative_to(root))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
