#!/usr/bin/env python3
"""Checks that the source folders form layers and that each CMake target is a set of folders.

A file may include headers of its own layer and of the layers listed before it; an include
that reaches a later (higher) layer fails, and so does a source file in a folder no layer
names. Each folder's CMakeLists.txt may add files only to its layer's library, so a library
is exactly the folders of its layers. Tests, benchmarks and resources sit above everything.

Run as: layering_check.py <repository root>
"""
import os
import re
import sys

# (layer, library its folders add their files to, folders), lowest first. A folder holds its
# subfolders unless a subfolder is named itself.
LAYERS = [
    ("records", "tamberlode_core", ["core/records"]),
    ("foundation", "tamberlode_core", ["core", "platform"]),
    ("services", "tamberlode_core", ["services"]),
    ("scanners", "tamberlode_core", ["scanners"]),
    ("mcp", "tamberlode_core", ["mcp"]),
    ("sidecar", None, ["sidecar"]),
    ("ai", "tamberlode_ai", ["ai"]),
    ("gui base", "tamberlode_gui", ["gui"]),
    ("gui services", "tamberlode_gui", ["guiservices"]),
    ("widgets", "tamberlode_gui", ["ui/widgets"]),
    ("pages", "tamberlode_gui", ["ui/panels", "ai/pages"]),
    ("window", "tamberlode_gui", ["ui"]),
    ("application", "tamberlode_gui", ["app"]),
]

# Folders outside the layers: they may include any layer.
UNLAYERED = ["tests", "bench", "resources", "scripts", "build"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TARGET_SOURCES = re.compile(r"target_sources\s*\(\s*([A-Za-z0-9_]+)")


def layer_of(path):
    """Index of the layer whose folder is the longest prefix of path, or None."""
    best, best_length = None, -1
    for index, (_, _, folders) in enumerate(LAYERS):
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and len(folder) > best_length:
                best, best_length = index, len(folder)
    return best


def top_folders(root):
    return sorted(
        entry for entry in os.listdir(root)
        if os.path.isdir(os.path.join(root, entry)) and not entry.startswith(".") and not entry.startswith("build")
    )


def layered_files(root):
    for folder in top_folders(root):
        if folder in UNLAYERED:
            continue
        for directory, subfolders, files in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(files):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def include_faults(root, path, source_layer):
    faults = []
    with open(os.path.join(root, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match or not os.path.isfile(os.path.join(root, match.group(1))):
                continue
            target = match.group(1)
            target_layer = layer_of(target)
            if target_layer is not None and target_layer > source_layer:
                faults.append(f"{path}:{number}: layer '{LAYERS[source_layer][0]}' includes {target} "
                              f"of the higher layer '{LAYERS[target_layer][0]}'")
    return faults


def cmake_faults(root, path, layer):
    library = LAYERS[layer][1]
    faults = []
    with open(os.path.join(root, path), encoding="utf-8") as cmake:
        text = re.sub(r"#[^\n]*", "", cmake.read())
    for match in TARGET_SOURCES.finditer(text):
        if match.group(1) != library:
            faults.append(f"{path}: adds files to {match.group(1)}, but its folder belongs to "
                          f"{library or 'no library'} (layer '{LAYERS[layer][0]}')")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = []
    checked = 0
    for path in layered_files(root):
        layer = layer_of(path)
        if path.endswith((".h", ".cpp")):
            if layer is None:
                faults.append(f"{path}: in a folder that no layer names")
                continue
            checked += 1
            faults.extend(include_faults(root, path, layer))
        elif os.path.basename(path) == "CMakeLists.txt" and layer is not None:
            faults.extend(cmake_faults(root, path, layer))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering faults")
        return 1
    print(f"{checked} sources keep to their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
