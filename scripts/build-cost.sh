#!/usr/bin/env bash
# Builds the tree cleanly in a temporary folder without ccache and prints what it cost in CPU
# time: the total, each package (its sources, generated files and tests) and the slowest
# translation units. Compiles, links and the generator's steps run under
# scripts/cpu-time-launcher.py, which records each one's user and system time, so the figures
# hold even when the machine is busy.
#
#   scripts/build-cost.sh [JOBS] [extra cmake arguments...]
#
# BUILD_TYPE (default: the Makefile's) picks the build type; UNITY (default ON, as in CI) the
# batched build; KEEP=1 keeps the folder. WRITE_COSTS=1 builds every source on its own (no
# batches, no groups) and writes what each one cost to cmake/unit-costs.tsv, the table by which
# the everyday build groups small sources (cmake/RunelGroups.cmake). WRITE_FACTORS=1 builds the
# everyday tree's groups and writes each target's factor to cmake/group-factors.tsv: what its
# groups cost against what that table estimated for them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
shift || true
build_type=${BUILD_TYPE:-$(sed -n 's/^BUILD_TYPE ?= //p' Makefile)}
dir=$(mktemp -d /tmp/runel-build-cost.XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$dir"' EXIT

export CCACHE_DISABLE=1
export RUNEL_CPU_LOG="$dir/cpu.log"
launcher="$PWD/scripts/cpu-time-launcher.py"
groups=()
if [ "${WRITE_FACTORS:-0}" = 1 ]; then
  UNITY=OFF
fi
if [ "${WRITE_COSTS:-0}" = 1 ]; then
  UNITY=OFF
  groups=(-DRUNEL_GROUPS=OFF)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DRUNEL_UNITY="${UNITY:-ON}" "${groups[@]}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" \
  -DRUNEL_RULE_LAUNCH_CUSTOM="$launcher" "$@" >/dev/null
start=$(date +%s)
cmake --build "$dir" -j "$jobs" >/dev/null
end=$(date +%s)

python3 - "$dir" "$((end - start))" "$jobs" <<'PY'
import collections, os, re, sys
folder, wall, jobs = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# Steps without an output of their own (Qt's code generators name only the build type) share one
# name, so every step is counted.
steps = collections.Counter()
count = 0
for line in open(os.path.join(folder, "cpu.log")):
    output, secs = line.rstrip("\n").split("\t")
    steps[os.path.relpath(os.path.join(folder, output), folder)] += float(secs)
    count += 1

def package(output):
    m = re.search(r"(runel-[a-z]+|tools/runel|bench|fuzz)", output)
    name = m.group(1) if m else "other"
    if "/gen/" in output or ".gen." in output or "gen-fixture" in output or output.endswith(".toml"):
        part = "generated"
    elif "-tests" in output or "/tests/" in output:
        part = "tests"
    else:
        part = "sources"
    return name, part

total = sum(steps.values())
print(f"clean build: {total:.0f} CPU-seconds ({total / 60:.1f} CPU-minutes), "
      f"{count} steps, {wall} s wall on {jobs} jobs")
per = collections.defaultdict(float)
for output, secs in steps.items():
    per[package(output)] += secs
print("\nper package (CPU-seconds):")
for name in sorted({n for n, _ in per}):
    parts = {p: per[(name, p)] for p in ("sources", "generated", "tests")}
    detail = "  ".join(f"{p} {s:7.1f}" for p, s in parts.items() if s)
    print(f"  {name:16} {sum(parts.values()):8.1f}   {detail}")
print("\nslowest translation units (CPU-seconds):")
units = sorted(((s, o) for o, s in steps.items() if o.endswith(".o")), reverse=True)[:15]
for secs, output in units:
    print(f"  {secs:6.1f}  {output}")
PY

if [ "${WRITE_COSTS:-0}" = 1 ]; then
  python3 - "$dir" "$PWD" <<'PY'
import json, os, sys
folder, source = sys.argv[1], sys.argv[2]
cost = {}
for line in open(os.path.join(folder, "cpu.log")):
    output, secs = line.rstrip("\n").split("\t")
    cost[os.path.normpath(os.path.join(folder, output))] = float(secs)
rows = {}
for entry in json.load(open(os.path.join(folder, "compile_commands.json"))):
    words = entry["command"].split()
    output = os.path.normpath(os.path.join(entry["directory"], words[words.index("-o") + 1]))
    if output not in cost:
        continue
    path = os.path.normpath(entry["file"])
    # Generated sources are named by their place in the build tree.
    key = os.path.relpath(path, source) if not path.startswith(folder + "/") else \
        "build-tree/" + os.path.relpath(path, folder)
    rows[key] = max(rows.get(key, 0.0), cost[output])
with open(os.path.join(source, "cmake/unit-costs.tsv"), "w") as table:
    table.write("# CPU-seconds of each source compiled on its own in a clean Develop build, written by\n"
                "# WRITE_COSTS=1 scripts/build-cost.sh; cmake/RunelGroups.cmake groups sources by it.\n")
    for key in sorted(rows):
        table.write(f"{key}\t{rows[key]:.1f}\n")
print(f"\nwrote the costs of {len(rows)} sources to cmake/unit-costs.tsv")
PY
fi

if [ "${WRITE_FACTORS:-0}" = 1 ]; then
  python3 - "$dir" "$PWD" <<'PY'
import collections, os, sys
folder, source = sys.argv[1], sys.argv[2]
cost = {}
for line in open(os.path.join(folder, "cpu.log")):
    output, secs = line.rstrip("\n").split("\t")
    cost[os.path.normpath(output)] = float(secs)
measured, estimated = collections.Counter(), collections.Counter()
for line in open(os.path.join(folder, "unit-groups.tsv")):
    output, target, tenths = line.rstrip("\n").split("\t")
    if os.path.normpath(output) in cost:
        measured[target] += cost[os.path.normpath(output)]
        estimated[target] += int(tenths) / 10
with open(os.path.join(source, "cmake/group-factors.tsv"), "w") as table:
    table.write("# What each target's groups of sources cost in a clean Develop build against what\n"
                "# cmake/unit-costs.tsv estimated for them, written by WRITE_FACTORS=1\n"
                "# scripts/build-cost.sh; cmake/RunelGroups.cmake scales its estimates by it.\n")
    for target in sorted(estimated):
        # Bounded, so that one odd measurement cannot make a group of the whole target.
        factor = min(2.0, max(0.5, measured[target] / estimated[target]))
        table.write(f"{target}\t{factor:.2f}\n")
print(f"\nwrote the factors of {len(estimated)} targets to cmake/group-factors.tsv")
PY
fi
