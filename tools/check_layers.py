#!/usr/bin/env python3
"""Checks that no include under host/ runs from a lower layer to a higher one.

Each folder of host/ has a rank; a file may include only files of its own
folder or of folders with a lower rank. Exits 1 and lists the offending
includes otherwise."""
import pathlib
import re
import sys

# Lowest first. Folders on one line share a rank and may not include each other.
LAYERS = [
    ["core"],
    ["crypto", "ports", "config"],
    ["platform", "state"],
    ["wallet", "storage", "node", "services"],
    ["app"],
    ["shell"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


def main() -> int:
    host = pathlib.Path(__file__).resolve().parent.parent / "host"
    problems = []
    for path in sorted(host.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(host).parts[0]
        if folder not in RANK:
            problems.append(f"{path.relative_to(host)}: folder '{folder}' has no layer in tools/check_layers.py")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if target == folder:
                continue
            if target not in RANK:
                problems.append(f"{path.relative_to(host)}: includes unknown folder '{target}'")
            elif RANK[target] >= RANK[folder]:
                problems.append(f"{path.relative_to(host)}: {folder} (layer {RANK[folder]}) includes {target} (layer {RANK[target]})")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) run against the layers", file=sys.stderr)
        return 1
    print("host/ include layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
