#!/usr/bin/env python3
"""Runs every GoogleTest binary of a build once as a whole, its tests shuffled, in the folder ctest
runs it in. ctest runs each test in a process of its own, which hides state one test leaves for the
next; this finds it. Usage: gtest-shuffled.py BUILD_DIR [JOBS]"""
import concurrent.futures
import json
import os
import subprocess
import sys

TIMEOUT = 900


def binaries(build):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    found = {}
    for test in json.loads(listing.stdout)["tests"]:
        command = test.get("command") or []
        if not any(arg.startswith("--gtest_filter") for arg in command):
            continue
        folder = build
        for prop in test.get("properties", []):
            if prop["name"] == "WORKING_DIRECTORY":
                folder = prop["value"]
        found[command[0]] = folder
    return sorted(found.items())


def run(binary, folder):
    # Death tests fork: in a process whose earlier tests left threads running (the cache's releasing
    # thread), a forked child can wait forever on a lock one of them held. Re-executing is safe.
    env = dict(os.environ, GTEST_DEATH_TEST_STYLE="threadsafe")
    try:
        result = subprocess.run([binary, "--gtest_shuffle"], cwd=folder, capture_output=True, text=True,
                                timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired as expired:
        # The output so far names the seed and the test that never ended.
        output = (expired.stdout or b"") + (expired.stderr or b"")
        if isinstance(output, bytes):
            output = output.decode(errors="replace")
        return binary, "timeout", output + f"\nstill running after {TIMEOUT} s\n"
    return binary, result.returncode, result.stdout + result.stderr


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for binary, status, output in pool.map(lambda item: run(*item), binaries(build)):
            name = os.path.relpath(binary, build)
            print(f"{'ok' if status == 0 else 'FAILED'}  {name}", flush=True)
            if status != 0:
                failed.append(name)
                seed = next((line for line in output.splitlines() if "with a seed of" in line), "")
                print(seed + "\n" + output[-20000:], flush=True)
    if failed:
        print(f"{len(failed)} binaries failed as one shuffled process: {' '.join(failed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
