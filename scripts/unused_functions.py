#!/usr/bin/env python3
"""Functions of ours that no program or test calls.

Reads the link maps that a build configured with VELLMARK_LINK_MAPS writes
beside each executable (`make unused`). With -ffunction-sections every
function has a section of its own, and --gc-sections discards the ones
nothing refers to; a map lists them under "Discarded input sections" (as
--print-gc-sections would print them). A function is reported when the
linker discarded it from every executable that took in its object file, and
kept it in none. Sections of files outside the build folder (the system's
and the libraries' own) are not ours and are left out, and so are inline
functions and template instances (weak symbols): a file holds one only
because it used it, and it goes when its user goes.

Usage: unused_functions.py BUILD_DIR. Prints one line per function and ends
with status 1 when there is any, with status 0 and nothing printed else.
"""
import os
import re
import subprocess
import sys

# Code of the standard library and of the libraries whose headers we use,
# instantiated in a file of ours: kept by the file's own use of it or not,
# never ours to remove.
LIBRARY_CODE = re.compile(r"^(?:[\w:<>, ]+ )?(?:std|__gnu_cxx|nlohmann|testing)::")

FUNCTION_PREFIXES = (".text.unlikely.", ".text.startup.", ".text.hot.", ".text.exit.", ".text.")


def function_symbol(section):
    for prefix in FUNCTION_PREFIXES:
        if section.startswith(prefix):
            return section[len(prefix):]
    return None


def entries(lines):
    """(section, object file) of each input section line in `lines`."""
    pending = None
    for line in lines:
        if pending is not None:
            fields = line.split()
            if len(fields) >= 3 and fields[0].startswith("0x"):
                yield pending, fields[2]
            pending = None
            continue
        # Input sections stand one space in; output sections at the margin.
        if not line.startswith(" .") or line.startswith("  "):
            continue
        fields = line.split()
        if len(fields) == 1:
            pending = fields[0]  # the address, size and file follow on the next line
        elif len(fields) >= 4 and fields[1].startswith("0x"):
            yield fields[0], fields[3]


def read_map(path):
    """The function sections a map shows discarded and kept, as (object, symbol)."""
    with open(path, encoding="utf-8", errors="replace") as text:
        lines = text.read().splitlines()
    try:
        discarded_at = lines.index("Discarded input sections")
        memory_at = lines.index("Memory Configuration")
        layout_at = lines.index("Linker script and memory map")
    except ValueError:
        return None
    discarded, kept = set(), set()
    for target, part in ((discarded, lines[discarded_at + 1:memory_at]), (kept, lines[layout_at + 1:])):
        for section, obj in entries(part):
            symbol = function_symbol(section)
            if symbol:
                target.add((obj, symbol))
    return discarded, kept


def ours(obj):
    # Objects of the build folder are named relative to it; the system's,
    # GoogleTest's and the compiler's by their absolute paths.
    return not obj.startswith("/")


def strong_symbols(build, objects):
    """The functions each object defines as its own (nm types T and t)."""
    strong = {}
    for container in sorted({obj.split("(")[0] for obj in objects}):
        run = subprocess.run(["nm", "-A", "--defined-only", os.path.join(build, container)],
                             capture_output=True, text=True, check=True)
        for line in run.stdout.splitlines():
            # "lib.a:member.o:0000000000000000 T symbol" or "file.o:0000000000000000 t symbol"
            where, _, rest = line.rpartition(":")
            fields = rest.split()
            if len(fields) != 3 or fields[1] not in "Tt":
                continue
            obj = where[len(os.path.join(build, "")):]
            if obj.count(":") == 1:
                archive, member = obj.split(":")
                obj = f"{archive}({member})"
            strong.setdefault(obj, set()).add(fields[2])
    return strong


def demangled(symbols):
    if not symbols:
        return {}
    run = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True, check=True)
    return dict(zip(symbols, run.stdout.splitlines()))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    build = sys.argv[1]
    maps = []
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        maps += [os.path.join(folder, name) for name in files if name.endswith(".map")]
    if not maps:
        print(f"no link maps under {build}: configure it with -DVELLMARK_LINK_MAPS=ON", file=sys.stderr)
        return 2
    collected, kept_anywhere = set(), set()
    for path in sorted(maps):
        read = read_map(path)
        if read is None:
            continue
        discarded, kept = read
        kept_anywhere |= kept
        # A copy of an inline function that another file's copy stands in
        # for was folded, not collected.
        kept_symbols = {symbol for _, symbol in kept}
        collected |= {(obj, symbol) for obj, symbol in discarded if ours(obj) and symbol not in kept_symbols}
    candidates = collected - kept_anywhere
    strong = strong_symbols(build, {obj for obj, _ in candidates})
    unused = sorted((obj, symbol) for obj, symbol in candidates if symbol in strong.get(obj, ()))
    names = demangled(sorted({symbol for _, symbol in unused}))
    unused = [(obj, names.get(symbol, symbol)) for obj, symbol in unused]
    unused = [(obj, name) for obj, name in unused if not LIBRARY_CODE.match(name)]
    for obj, name in unused:
        print(f"{obj}: {name}")
    return 1 if unused else 0


if __name__ == "__main__":
    sys.exit(main())
