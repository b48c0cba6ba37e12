#!/usr/bin/env python3
"""Times Runel against pdfLaTeX on the generated benchmark documents and prints one table.

    compare_latex.py --runel RUNEL --docs DIR [--bench-json FILE] [--edit-json FILE]
                     [--eval-json FILE] [--out FILE] [--runs N]

DIR holds one folder per size, named by its section count, each with main.rnl and main.tex
(bench/gen_doc.py). Per size: pdfLaTeX's two passes from a clean folder and a cold `runel compile`,
each the median of N runs with its peak resident memory; the edit figure comes from bench_compile's
JSON. Without pdflatex the table keeps the Runel columns.

A second table puts the headline figures beside their goals: the cold peaks, the cold times
against pdfLaTeX, the edit's speedup in each repetition of bench_compile's edit/110 (--edit-json,
a run with --benchmark_repetitions) and bench_eval's cold evaluation per MiB (--eval-json).
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Goals on the headline document (110 sections).
HEADLINE = 110
GOAL_FULL_RATIO = 0.25   # cold full compile / pdfLaTeX's two passes, at most
GOAL_EDIT_SPEEDUP = 100  # pdfLaTeX's two passes / edit and recompile, at least
GOAL_PEAK_MB = 100       # peak resident memory of the cold compile, at most
# The long document has goals of its own: the same ratio, and a peak that grows less than its pages.
GOALS = {
    HEADLINE: {"full_ratio_max": GOAL_FULL_RATIO, "edit_speedup_min": GOAL_EDIT_SPEEDUP, "peak_mb_max": GOAL_PEAK_MB},
    1000: {"full_ratio_max": 0.25, "peak_mb_max": 200},
}

# The edit's speedup must hold in every repetition, and its median over them reach more.
GOAL_EDIT_MEDIAN_SPEEDUP = 130
# Cold evaluation of bench_eval's documents of about 1 MiB, milliseconds per MiB at most.
GOAL_EVAL_MS_PER_MIB = {"BM_EvalProse": 12, "BM_EvalCode": 35}

TIMING = re.compile(r"⏱CORE compile  layout=([0-9.]+)ms  pdfEmit=([0-9.]+)ms  pages=([0-9]+)")


def run(cmd, cwd):
    """Wall seconds, peak resident MB, exit status and standard error of one process."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - start
    return seconds, usage.ru_maxrss / 1024.0, proc.returncode, err.decode("utf-8", "replace")


def goal_text(goals, key, form):
    """The " (goal <= x)" of a row with that goal; nothing for a row without."""
    return " (goal %s)" % (form % goals[key]) if key in goals else ""


def median_run(runs, once):
    """The run of median time among `runs` calls of `once`, which returns a dict with "seconds"."""
    results = sorted((once() for _ in range(runs)), key=lambda r: r["seconds"])
    return results[len(results) // 2]


def latex_pages(log_path):
    try:
        with open(log_path, encoding="latin-1") as log:
            found = re.search(r"Output written on .*?\((\d+) pages?", log.read())
    except OSError:
        return None
    return int(found.group(1)) if found else None


def time_latex(pdflatex, tex):
    def once():
        with tempfile.TemporaryDirectory(prefix="runel-latex-") as work:
            shutil.copy(tex, os.path.join(work, "main.tex"))
            seconds, peak = 0.0, 0.0
            for _ in range(2):
                s, mb, status, _ = run([pdflatex, "-interaction=batchmode", "main.tex"], work)
                seconds, peak = seconds + s, max(peak, mb)
                if status != 0:
                    return {"seconds": seconds, "peak_mb": peak, "pages": None, "ok": False}
            return {"seconds": seconds, "peak_mb": peak, "pages": latex_pages(os.path.join(work, "main.log")),
                    "ok": True}
    return once


def time_runel(runel, rnl):
    def once():
        with tempfile.TemporaryDirectory(prefix="runel-out-") as work:
            out = os.path.join(work, "main.pdf")
            seconds, peak, status, err = run([runel, "compile", rnl, out, "--ignore-system-fonts"], None)
            found = TIMING.search(err)
            return {"seconds": seconds, "peak_mb": peak, "ok": status == 0 and os.path.exists(out),
                    "pages": int(found.group(3)) if found else None,
                    "compile_ms": float(found.group(1)) if found else None,
                    "export_ms": float(found.group(2)) if found else None,
                    "error": "" if status == 0 else err.strip().splitlines()[:3]}
    return once


def read_json(path):
    """A benchmark's JSON, or nothing for a missing or unfinished file (a benchmark that failed)."""
    if not path or not os.path.exists(path):
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except ValueError:
        print("%s holds no JSON: its figures are left out" % path, file=sys.stderr)
        return {}


def edit_runs(path):
    """Sections -> the seconds of one edit and recompile in each repetition, from bench_compile's
    JSON: each repetition's mean over its edits."""
    data = read_json(path)
    runs = {}
    for entry in data.get("benchmarks", []):
        found = re.match(r"edit/(\d+)", entry.get("name", ""))
        if not found or entry.get("run_type") == "aggregate" or entry.get("error_occurred"):
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
        runs.setdefault(int(found.group(1)), []).append(entry["real_time"] * scale)
    return runs


def edit_figures(path):
    """Sections -> seconds of one edit and recompile: with several repetitions, their median, so
    that one repetition in a slow spell of the machine does not stand for the edit."""
    return {sections: statistics.median(times) for sections, times in edit_runs(path).items()}


def eval_figures(path):
    """Benchmark name -> milliseconds per MiB of a cold evaluation, from bench_eval's JSON (the
    median over repetitions when there are several)."""
    data = read_json(path)
    runs = {}
    for entry in data.get("benchmarks", []):
        name = entry.get("run_name", entry.get("name", ""))
        if entry.get("run_type") == "aggregate" or entry.get("error_occurred") or not entry.get("bytes_per_second"):
            continue
        runs.setdefault(name, []).append(1000.0 * (1 << 20) / entry["bytes_per_second"])
    return {name: statistics.median(ms) for name, ms in runs.items()}


def goal_rows(rows, edit_repetitions, evals):
    """The headline figures against their goals: [figure, measured, goal, "yes"/"no"/"-"]."""
    by_size = {row["sections"]: row for row in rows}
    out = []

    def verdict(ok):
        return "-" if ok is None else ("yes" if ok else "no")

    for sections in (1000, HEADLINE):
        row = by_size.get(sections)
        goal = GOALS.get(sections, {}).get("peak_mb_max")
        if row is None or goal is None:
            continue
        peak = row["runel"]["peak_mb"] if row["runel"]["ok"] else None
        out.append(["%s sections, cold, peak" % format(sections, ","), "-" if peak is None else "%.0f MB" % peak,
                    "<= %d MB" % goal, verdict(None if peak is None else peak <= goal)])
    times = [(n, by_size[n].get("full_ratio")) for n in (HEADLINE, 1000) if n in by_size]
    if times:
        known = [r for _, r in times if r is not None]
        out.append(["%s sections, cold, time" % " / ".join(format(n, ",") for n, _ in times),
                    " / ".join("-" if r is None else "%.3fx" % r for _, r in times) + " pdfLaTeX",
                    "<= %.2fx" % GOAL_FULL_RATIO,
                    verdict(None if len(known) < len(times) else all(r <= GOAL_FULL_RATIO for r in known))])
    latex = by_size.get(HEADLINE, {}).get("latex")
    edits = edit_repetitions.get(HEADLINE, [])
    if edits:
        ms = statistics.median(edits) * 1e3
        if latex and latex["ok"]:
            speedups = [latex["seconds"] / s for s in edits]
            low, mid = min(speedups), statistics.median(speedups)
            measured = "%.2f ms: %.0fx lowest, %.0fx median of %d" % (ms, low, mid, len(edits))
            ok = low >= GOAL_EDIT_SPEEDUP and (len(edits) < 5 or mid >= GOAL_EDIT_MEDIAN_SPEEDUP)
        else:
            measured, ok = "%.2f ms (no pdfLaTeX)" % ms, None
        out.append(["%d sections, edit + recompile + export" % HEADLINE, measured,
                    ">= %dx every run (median of 5 >= %dx)" % (GOAL_EDIT_SPEEDUP, GOAL_EDIT_MEDIAN_SPEEDUP),
                    verdict(ok)])
    if any(name in evals for name in GOAL_EVAL_MS_PER_MIB):
        names = list(GOAL_EVAL_MS_PER_MIB)
        got = [evals.get(name) for name in names]
        out.append(["bench_eval prose / code, cold",
                    " / ".join("-" if v is None else "%.1f" % v for v in got) + " ms per MiB",
                    " / ".join("<= %d" % GOAL_EVAL_MS_PER_MIB[n] for n in names) + " ms per MiB",
                    verdict(None if None in got else all(v <= GOAL_EVAL_MS_PER_MIB[n] for n, v in zip(names, got)))])
    return out


def print_table(table):
    widths = [max(len(line[i]) for line in table) for i in range(len(table[0]))]
    for line in table:
        print("  ".join(cell.rjust(width) for cell, width in zip(line, widths)))


def fmt_s(seconds):
    return "-" if seconds is None else "%.3f s" % seconds


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runel", required=True)
    parser.add_argument("--docs", required=True)
    parser.add_argument("--bench-json")
    parser.add_argument("--edit-json", help="bench_compile's JSON of edit/110 run with repetitions")
    parser.add_argument("--eval-json", help="bench_eval's JSON")
    parser.add_argument("--out")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args(argv)

    sizes = sorted(int(name) for name in os.listdir(args.docs) if name.isdigit())
    if not sizes:
        print("no benchmark documents in %s (bench/gen_doc.py writes them)" % args.docs, file=sys.stderr)
        return 1
    pdflatex = shutil.which("pdflatex")
    edits = edit_figures(args.bench_json)
    rows = []
    for sections in sizes:
        folder = os.path.join(args.docs, str(sections))
        print("timing %d sections ..." % sections, file=sys.stderr, flush=True)
        runel = median_run(args.runs, time_runel(os.path.abspath(args.runel), os.path.join(folder, "main.rnl")))
        latex = median_run(args.runs, time_latex(pdflatex, os.path.join(folder, "main.tex"))) if pdflatex else None
        row = {"sections": sections, "runel": runel, "latex": latex, "runel_edit_s": edits.get(sections)}
        if latex and latex["ok"] and runel["ok"]:
            row["full_ratio"] = runel["seconds"] / latex["seconds"]
            if row["runel_edit_s"]:
                row["edit_speedup"] = latex["seconds"] / row["runel_edit_s"]
        rows.append(row)

    head = ["sections", "pages runel", "pages latex", "runel full", "runel edit", "pdflatex 2x",
            "full/latex", "latex/edit", "MB runel", "MB latex"]
    table = [head]
    for row in rows:
        runel, latex = row["runel"], row["latex"]
        goals = GOALS.get(row["sections"], {})
        ratio, speedup = row.get("full_ratio"), row.get("edit_speedup")
        table.append([
            str(row["sections"]),
            str(runel["pages"]) if runel["ok"] else "failed",
            "-" if not latex else (str(latex["pages"]) if latex["ok"] else "failed"),
            fmt_s(runel["seconds"]),
            fmt_s(row["runel_edit_s"]),
            fmt_s(latex["seconds"]) if latex else "-",
            "-" if ratio is None else "%.3fx%s" % (ratio, goal_text(goals, "full_ratio_max", "<= %.2f")),
            "-" if speedup is None else "%.0fx%s" % (speedup, goal_text(goals, "edit_speedup_min", ">= %d")),
            "%.0f%s" % (runel["peak_mb"], goal_text(goals, "peak_mb_max", "<= %d")),
            "%.0f" % latex["peak_mb"] if latex else "-",
        ])
    print_table(table)
    repetitions = edit_runs(args.edit_json) or edit_runs(args.bench_json)
    goals = goal_rows(rows, repetitions, eval_figures(args.eval_json))
    if goals:
        print()
        print_table([["figure", "measured", "goal", "met"]] + goals)
    if not pdflatex:
        print("pdflatex not found: only the Runel columns (scripts/install-deps.sh --bench installs it)")
    for row in rows:
        if not row["runel"]["ok"]:
            print("runel failed on %d sections: %s" % (row["sections"], " / ".join(row["runel"]["error"])))
    if args.out:
        with open(args.out, "w", encoding="utf-8") as out:
            json.dump({"goals": {"sections": HEADLINE, "full_ratio_max": GOAL_FULL_RATIO,
                                 "edit_speedup_min": GOAL_EDIT_SPEEDUP, "peak_mb_max": GOAL_PEAK_MB},
                       "goals_by_sections": {str(n): g for n, g in GOALS.items()},
                       "pdflatex": pdflatex, "rows": rows,
                       "goal_rows": [dict(zip(("figure", "measured", "goal", "met"), g)) for g in goals]},
                      out, indent=2)
            out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
