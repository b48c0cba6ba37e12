#!/usr/bin/env python3
"""The goals table of the benchmark comparison: what it reads from the benchmarks' JSON and when a
goal counts as met."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import compare_latex  # noqa: E402


def write_json(folder, name, benchmarks):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"benchmarks": benchmarks}, out)
    return path


def row(sections, peak_mb, runel_s, latex_s):
    return {"sections": sections, "runel": {"ok": True, "peak_mb": peak_mb, "seconds": runel_s},
            "latex": {"ok": True, "seconds": latex_s}, "full_ratio": runel_s / latex_s}


class GoalRows(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def edits(self, ms_list):
        # Repetitions in milliseconds, with the aggregates a repeated run adds, which must not count.
        entries = [{"name": "edit/110", "run_type": "iteration", "real_time": ms, "time_unit": "ms"} for ms in ms_list]
        entries.append({"name": "edit/110_median", "run_type": "aggregate", "real_time": 1.0, "time_unit": "ms"})
        entries.append({"name": "full/110", "run_type": "iteration", "real_time": 200.0, "time_unit": "ms"})
        return compare_latex.edit_runs(write_json(self.folder.name, "edits.json", entries))

    def goals(self, edits_ms, evals=None, peaks=(150, 90)):
        rows = [row(110, peaks[1], 0.2, 1.0), row(1000, peaks[0], 2.0, 10.0)]
        return {g[0]: g for g in compare_latex.goal_rows(rows, self.edits(edits_ms), evals or {})}

    def test_edit_goal_holds_only_when_every_repetition_reaches_it(self):
        # pdfLaTeX 1 s: 5 ms is 200x, 7 ms 143x, 12 ms 83x.
        cases = [([5, 5, 5, 5, 5], "yes"), ([5, 5, 12, 5, 5], "no"), ([7, 9, 9, 9, 9], "no"), ([5, 7, 7], "yes")]
        for edits_ms, met in cases:
            with self.subTest(edits_ms=edits_ms):
                line = self.goals(edits_ms)["110 sections, edit + recompile + export"]
                self.assertEqual(line[3], met, line)

    def test_peaks_times_and_evaluation_against_their_goals(self):
        evals = {"BM_EvalProse": 7.5, "BM_EvalCode": 36.0}
        goals = self.goals([5], evals, peaks=(201, 100))
        self.assertEqual(goals["1,000 sections, cold, peak"][1:], ["201 MB", "<= 200 MB", "no"])
        self.assertEqual(goals["110 sections, cold, peak"][1:], ["100 MB", "<= 100 MB", "yes"])
        self.assertEqual(goals["110 / 1,000 sections, cold, time"][1:3], ["0.200x / 0.200x pdfLaTeX", "<= 0.25x"])
        self.assertEqual(goals["bench_eval prose / code, cold"][1:], ["7.5 / 36.0 ms per MiB", "<= 12 / <= 35 ms per MiB",
                                                                      "no"])

    def test_evaluation_per_mib_from_bytes_per_second(self):
        path = write_json(self.folder.name, "eval.json", [
            {"name": "BM_EvalProse", "run_name": "BM_EvalProse", "run_type": "iteration", "bytes_per_second": 2 ** 20 * 100.0},
            {"name": "BM_EvalProse", "run_name": "BM_EvalProse", "run_type": "iteration", "bytes_per_second": 2 ** 20 * 50.0},
            {"name": "BM_EvalProse", "run_name": "BM_EvalProse", "run_type": "iteration", "bytes_per_second": 2 ** 20 * 40.0},
            {"name": "BM_EvalProse_mean", "run_name": "BM_EvalProse", "run_type": "aggregate", "bytes_per_second": 1.0},
        ])
        self.assertAlmostEqual(compare_latex.eval_figures(path)["BM_EvalProse"], 20.0)
        self.assertEqual(compare_latex.eval_figures(os.path.join(self.folder.name, "missing.json")), {})
        # A benchmark that died leaves its output file empty.
        empty = os.path.join(self.folder.name, "empty.json")
        open(empty, "w").close()
        self.assertEqual(compare_latex.eval_figures(empty), {})
        self.assertEqual(compare_latex.edit_runs(empty), {})


if __name__ == "__main__":
    unittest.main()
