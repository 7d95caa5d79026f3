#!/usr/bin/env python3
"""Checks that every file under src/ uses only the layers below its own.

    scripts/check-layers.py [--root DIR]

The layers of src/, lowest first (a folder may use its own layer and every layer below it):

    host/api        the host's contract with the application
    core            core services
    infrastructure  the router client
    domain          card and batch records and the services beside them
    engines         template, layout, PDF, batch and export engines
    ui              theme, control style, UI kit and navigation
    features        one folder per screen family
    app             start-up, gates, home shell, runner chain

The rest of host/ (the host program) uses host/ only. C++ includes ("layer/...") and QML
imports of the application's own modules (import Tavix.X) are checked. Within features/, a
feature may include another feature's header only when that header marks itself as the
feature's public face with a line starting "// Public face:"; QML modules of features may
import each other. Prints every offending line with the rule it breaks; exits 1 when any.
"""

import argparse
import os
import re
import sys

LAYERS = ["host/api", "core", "infrastructure", "domain", "engines", "ui", "features", "app"]
PUBLIC_MARK = "// Public face:"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
IMPORT = re.compile(r"^\s*import\s+(Tavix(?:\.\w+)+)\s*(?:$|//|;)")
QML_URI = re.compile(r"\bQML_URI\s+(Tavix(?:\.\w+)+)")


def place(path):
    """(layer index, feature folder or None) of a path relative to src/; None outside the layers."""
    parts = path.split("/")
    if parts[:2] == ["host", "api"]:
        return 0, None
    if parts[0] == "host":
        return "host", None
    if parts[0] not in LAYERS:
        return None
    layer = LAYERS.index(parts[0])
    feature = parts[1] if parts[0] == "features" and len(parts) > 2 else None
    return layer, feature


def module_folders(src):
    """QML module URI -> its folder relative to src/, read from the areas' CMakeLists.txt."""
    modules = {}
    for folder, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as fh:
            for uri in QML_URI.findall(fh.read()):
                modules[uri] = os.path.relpath(folder, src).replace(os.sep, "/")
    return modules


def is_public(src, header):
    try:
        with open(os.path.join(src, header), encoding="utf-8") as fh:
            return any(line.startswith(PUBLIC_MARK) for line in fh)
    except OSError:
        return False


def layer_name(layer):
    return "the host program" if layer == "host" else LAYERS[layer]


def check_use(src, source, source_place, used, used_place, public_header):
    """The rule that using `used` from `source` breaks, or None."""
    layer, feature = source_place
    used_layer, used_feature = used_place
    if layer == "host":
        if used_layer not in (0, "host"):
            return "the host program uses only host/ (its contract with the application is host/api)"
        return None
    if used_layer == "host":
        return "only the host program uses host/ outside host/api"
    if used_layer > layer:
        return "%s may not use %s, a higher layer" % (layer_name(layer), layer_name(used_layer))
    if feature and used_feature and used_feature != feature and public_header is not None:
        if not is_public(src, public_header):
            return ("feature %s may use feature %s only through a header marked '%s'"
                    % (feature, used_feature, PUBLIC_MARK))
    return None


def check(root):
    src = os.path.join(root, "src")
    modules = module_folders(src)
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".qml")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            here = place(rel)
            if here is None:
                continue
            with open(path, encoding="utf-8") as fh:
                lines = fh.read().split("\n")
            for number, line in enumerate(lines, 1):
                if name.endswith(".qml"):
                    match = IMPORT.match(line)
                    used = modules.get(match.group(1)) if match else None
                    header = None  # a QML module is used whole
                else:
                    match = INCLUDE.match(line)
                    used = match.group(1) if match else None
                    header = used
                if not used:
                    continue
                there = place(used)
                if there is None:
                    continue
                rule = check_use(src, rel, here, used, there, header)
                if rule:
                    problems.append("src/%s:%d: %s\n    %s" % (rel, number, line.strip(), rule))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    problems = check(os.path.abspath(args.root))
    for problem in problems:
        print(problem)
    if problems:
        print("layer check: %d use(s) against the layers of src/ (see the README's source layout)"
              % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
