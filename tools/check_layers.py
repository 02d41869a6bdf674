#!/usr/bin/env python3
"""Checks the layers of host/ and of ui/.

host/: each folder has a rank; a file may include only files of its own
folder or of folders with a lower rank.

ui/: the page modules form layers too (core, view, api, the features, the
entry). A module imports only its own layer or lower ones; a feature imports
another feature only through that feature's public modules; and no chain of
imports leads back to where it started.

Exits 1 and lists what runs against the layers otherwise."""
import pathlib
import posixpath
import re
import sys

# Lowest first. Folders on one line share a rank and may not include each other.
LAYERS = [
    ["core"],
    ["crypto", "ports", "config"],
    ["platform", "state"],
    ["wallet", "storage", "node", "services", "books"],
    ["app"],
    ["shell"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


def check_host(host: pathlib.Path) -> list:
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
    return problems


# ui/: lowest first. Every feature shares one layer. (The web API's client is
# "webapi": a folder named "api" would share its paths with the API's own.)
UI_LAYERS = [
    ["core"],
    ["view"],
    ["webapi"],
    ["lock", "dashboard", "wallet", "node", "storage", "tasks", "referrals", "settings", "explorer"],
    ["app"],
]
UI_RANK = {folder: rank for rank, folders in enumerate(UI_LAYERS) for folder in folders}
FEATURE_RANK = UI_RANK["lock"]
# The files served at fixed paths stay at the root of ui/: each belongs to a
# layer all the same. "deployment.js" is the host's generated configuration.
UI_ROOT_FILES = {
    "app.js": "app", "deployment.js": "core",
    "worker.js": "node", "p2p.js": "node", "firebase.js": "node", "node-network.js": "node",
    "wallet.js": "wallet", "charts.js": "dashboard",
}
# What a feature offers the others; everything else in its folder is its own.
# The root files of a feature are public too.
UI_PUBLIC = {
    "lock": {"lock/lock.js"},
    "dashboard": {"dashboard/dashboard.js"},
    "tasks": {"tasks/tasks.js"},
    "storage": {"storage/storage-index.js", "storage/storage-labels.js", "storage/storage-panel.js"},
}
UI_IMPORT = re.compile(r"""(?:\bfrom|\bimport)\s*\(?\s*['"](\.{1,2}/[^'"]+)['"]""")


def ui_folder(path: str) -> str:
    return path.split("/")[0] if "/" in path else UI_ROOT_FILES.get(path, "")


def check_ui(ui: pathlib.Path) -> list:
    problems = []
    graph = {}
    for path in sorted(ui.rglob("*.js")):
        rel = path.relative_to(ui).as_posix()
        if rel.startswith("vendor/"):
            continue
        folder = ui_folder(rel)
        if folder not in UI_RANK:
            problems.append(f"ui/{rel}: '{folder or rel}' has no layer in tools/check_layers.py")
            continue
        graph[rel] = []
        for specifier in UI_IMPORT.findall(path.read_text(encoding="utf-8")):
            target = posixpath.normpath(posixpath.join(posixpath.dirname(rel), specifier))
            if target.startswith("vendor/"):
                continue
            graph[rel].append(target)
            other = ui_folder(target)
            if other == folder:
                continue
            if other not in UI_RANK:
                problems.append(f"ui/{rel}: imports {target}, which has no layer")
            elif UI_RANK[other] > UI_RANK[folder]:
                problems.append(f"ui/{rel}: {folder} (layer {UI_RANK[folder]}) imports {target} (layer {UI_RANK[other]})")
            elif UI_RANK[other] == FEATURE_RANK == UI_RANK[folder] and "/" in target and target not in UI_PUBLIC.get(other, set()):
                problems.append(f"ui/{rel}: imports {target}, which is {other}'s own, not one of its public modules")
    problems += [f"ui/: modules that import each other in a circle: {', '.join(group)}" for group in cycles(graph)]
    return problems


def cycles(graph: dict) -> list:
    """Each group of modules that import each other in a circle (the strongly
    connected groups of the import graph, by an iterative Tarjan walk)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(graph.get(start, ())))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in graph:
                    continue
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(graph.get(nxt, ()))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or node in graph.get(node, ()):
                    found.append(sorted(group))
    return found


def main() -> int:
    top = pathlib.Path(__file__).resolve().parent.parent
    failed = False
    for name, problems in (("host/ include layers", check_host(top / "host")), ("ui/ import layers", check_ui(top / "ui"))):
        for line in problems:
            print(line)
        if problems:
            print(f"{name}: {len(problems)} problem(s)", file=sys.stderr)
            failed = True
        else:
            print(f"{name}: ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
