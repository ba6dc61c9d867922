#!/usr/bin/env python3
"""The include rules between the top folders, followed through our own headers.

The build already refuses a header whose library is not linked; these rules
are about what a folder may reach at all, however it links:

- no GTK, GDK or WebKit header (nor libsoup or JavaScriptCore, which come
  with WebKit) is reachable from the public shell headers, the maker, the
  runtime, Create or the command: the backend stays behind shell/gtk;
- Create and the command reach no header of the maker: both fronts depend on
  Create, never the command on the maker.

Prints each broken rule with the chain of includes that reaches it and ends
with status 1; with status 0 and nothing printed when every rule holds.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIPPED = {".git", "build", "node_modules"}
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


BACKEND_HEADERS = ("gtk/", "gdk/", "gdkx.h", "webkit2/", "webkit/", "jsc/", "JavaScriptCore/", "libsoup/")

# (name, folders whose files are checked, what they must not reach)
RULES = [
    ("no GTK or WebKit header behind the shell API",
     ["shell/include", "maker", "runtime", "creation", "cli", "app_settings"],
     lambda reached: reached.startswith("<") and reached[1:].startswith(BACKEND_HEADERS)),
    ("Create and the command reach nothing of the maker",
     ["creation", "cli", "app_settings"],
     lambda reached: reached.lstrip("<").startswith("maker/")),
]


def skipped(folder, name):
    # Build folders (build/, build-sanitize/...) sit at the top, as .gitignore has them.
    return name in SKIPPED or name.startswith(".") or (folder == ROOT and name.startswith("build"))


def walk():
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = sorted(d for d in dirs if not skipped(folder, d))
        yield os.path.relpath(folder, ROOT), dirs, files


def sources():
    for folder, _, files in walk():
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(folder, name))


# Where a quoted include is looked for besides the including file's own
# folder and those above it: the public include folders (shell/include...).
INCLUDE_ROOTS = [os.path.normpath(os.path.join(folder, "include")) for folder, dirs, _ in walk() if "include" in dirs]


def by_suffix(files):
    """Each source file under every tail of its path ("a/b/c.hpp": "c.hpp",
    "b/c.hpp", ...): a quoted include found through a target's include
    folders is spelled by such a tail."""
    index = {}
    for path in files:
        parts = path.split(os.sep)
        for start in range(len(parts)):
            index.setdefault("/".join(parts[start:]), []).append(path)
    return index


def resolve(including, spelled, suffixes):
    """The repository paths a quoted include may name: the one the compiler
    finds beside the file or in the public include folders, else every file
    whose path ends in the spelling (a target's own include folders: all
    are followed, so no rule is passed by a header found that way); empty
    for a generated header."""
    folder = os.path.dirname(including)
    candidates = []
    while True:
        candidates.append(os.path.join(folder, spelled))
        if not folder:
            break
        folder = os.path.dirname(folder)
    candidates += [os.path.join(root, spelled) for root in INCLUDE_ROOTS]
    for candidate in candidates:
        path = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(ROOT, path)):
            return [path]
    return suffixes.get(os.path.normpath(spelled), [])


def include_graph(files):
    graph = {}
    suffixes = by_suffix(files)
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8") as source:
            text = source.read()
        edges = []
        for kind, spelled in INCLUDE.findall(text):
            if kind == "<":
                edges.append("<" + spelled + ">")
                continue
            # Not ours (or generated): looked up as the compiler would, on
            # the system's paths, and checked by its spelling.
            resolved = resolve(path, spelled, suffixes)
            edges += resolved if resolved else ["<" + spelled + ">"]
        graph[path] = edges
    return graph


def first_chain(graph, start, refused):
    """The include chain from `start` to a refused header, or None."""
    seen = {start}
    stack = [(start, [start])]
    while stack:
        node, chain = stack.pop()
        for reached in graph.get(node, []):
            if refused(reached):
                return chain + [reached]
            if reached not in seen and reached in graph:
                seen.add(reached)
                stack.append((reached, chain + [reached]))
    return None


def main():
    graph = include_graph(list(sources()))
    broken = 0
    # A header of ours that cannot be found cannot be followed either.
    ours = {entry for entry in os.listdir(ROOT)
            if os.path.isdir(os.path.join(ROOT, entry)) and not skipped(ROOT, entry)}
    for path, edges in sorted(graph.items()):
        for reached in edges:
            if reached.startswith("<") and reached[1:].split("/")[0] in ours:
                broken += 1
                print(f"cannot follow: {path} -> {reached[1:-1]}")
    for name, folders, refused in RULES:
        for path in sorted(graph):
            if not any(path == f or path.startswith(f + "/") for f in folders):
                continue
            chain = first_chain(graph, path, refused)
            if chain:
                broken += 1
                print(f"{name}: " + " -> ".join(chain))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
