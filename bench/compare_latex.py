#!/usr/bin/env python3
"""Times Runel against pdfLaTeX on the generated benchmark documents and prints one table.

    compare_latex.py --runel RUNEL --docs DIR [--bench-json FILE] [--out FILE] [--runs N]

DIR holds one folder per size, named by its section count, each with main.rnl and main.tex
(bench/gen_doc.py). Per size: pdfLaTeX's two passes from a clean folder and a cold `runel compile`,
each the median of N runs with its peak resident memory; the edit figure comes from bench_compile's
JSON. Without pdflatex the table keeps the Runel columns.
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
GOAL_PEAK_MB = 150       # peak resident memory of the cold compile, at most
# The long document has goals of its own: the same ratio, and a peak that grows less than its pages.
GOALS = {
    HEADLINE: {"full_ratio_max": GOAL_FULL_RATIO, "edit_speedup_min": GOAL_EDIT_SPEEDUP, "peak_mb_max": GOAL_PEAK_MB},
    1000: {"full_ratio_max": 0.25, "peak_mb_max": 200},
}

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


def edit_figures(path):
    """Sections -> seconds of one edit and recompile, from bench_compile's JSON."""
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    # Each repetition's mean over its edits; with several, their median, so that one repetition
    # in a slow spell of the machine does not stand for the edit.
    runs = {}
    for entry in data.get("benchmarks", []):
        found = re.match(r"edit/(\d+)", entry.get("name", ""))
        if not found or entry.get("run_type") == "aggregate" or entry.get("error_occurred"):
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
        runs.setdefault(int(found.group(1)), []).append(entry["real_time"] * scale)
    return {sections: statistics.median(times) for sections, times in runs.items()}


def fmt_s(seconds):
    return "-" if seconds is None else "%.3f s" % seconds


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runel", required=True)
    parser.add_argument("--docs", required=True)
    parser.add_argument("--bench-json")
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
    widths = [max(len(line[i]) for line in table) for i in range(len(head))]
    for line in table:
        print("  ".join(cell.rjust(width) for cell, width in zip(line, widths)))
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
                       "pdflatex": pdflatex, "rows": rows}, out, indent=2)
            out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
