#!/usr/bin/env bash
# Prints what including one public header costs: the lines `g++ -E` gives for a translation unit
# of that one include, with the flags and include paths the build uses for the header's package
# (read from BUILD/compile_commands.json, without the precompiled header).
#
#   scripts/header-cost.sh [BUILD] [runel/<pkg>/<path>.h ...]
#
# BUILD defaults to build/; without headers it measures the heavy ones that most packages read.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
headers=("$@")
if [ ${#headers[@]} = 0 ]; then
  headers=(
    runel/realize/realize.h
    runel/library/introspection/split_locator.h
    runel/library/engine/world.h
    runel/library/introspection/counter.h
    runel/library/library.h
    runel/library/engine/engine.h
    runel/syntax/span.h
    runel/syntax/file_id.h
  )
fi
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }

python3 - "$build" "${headers[@]}" <<'PY'
import glob, json, os, shlex, subprocess, sys
build, headers = sys.argv[1], sys.argv[2:]
commands = json.load(open(os.path.join(build, "compile_commands.json")))

def flags_for(header):
    # The flags of the first source of the package whose include/ holds the header.
    found = glob.glob(os.path.join("compiler", "*", "include", header))
    if not found:
        sys.exit(f"{header}: no such header under compiler/*/include")
    package = os.path.abspath(found[0]).split("/include/")[0]
    # A batched build lists its batches, not the sources: take a batch of the library itself.
    own = [c for c in commands if c["file"].startswith(package + "/src/") and c["file"].endswith(".cpp")]
    own = own or [c for c in commands
                  if f"-I{package}/src" in c["command"] and "-fno-exceptions" in c["command"]]
    for c in own:
        args = shlex.split(c["command"])
        out, skip = [], False
        for a in args[1:]:
            if skip:
                skip = False
                continue
            if a in ("-o", "-c", "-include"):
                skip = True
                continue
            if a == c["file"] or a in ("-Winvalid-pch", "-fpch-preprocess"):
                continue
            out.append(a)
        return args[0], out
    sys.exit(f"{header}: no source of {package} in compile_commands.json")

for header in headers:
    compiler, flags = flags_for(header)
    tu = f'#include "{header}"\n'
    run = subprocess.run([compiler, *flags, "-E", "-x", "c++", "-"], input=tu, capture_output=True,
                         text=True, cwd=build)
    if run.returncode:
        sys.exit(f"{header}: preprocessing failed:\n{run.stderr}")
    print(f"{run.stdout.count(chr(10)):9,}  {header}")
PY
