#!/usr/bin/env python3
"""The benchmark generator: stable bytes, one text in both files, features that leave together."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

GEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gen_doc.py")


def generate(sections, without=""):
    with tempfile.TemporaryDirectory() as out:
        args = [sys.executable, GEN, str(sections), out] + (["--without", without] if without else [])
        subprocess.run(args, check=True)
        with open(os.path.join(out, "main.rnl"), "rb") as rnl, open(os.path.join(out, "main.tex"), "rb") as tex:
            return rnl.read().decode(), tex.read().decode()


def paragraphs(text):
    return [line for line in text.split("\n") if len(line.split()) >= 90]


class GenDoc(unittest.TestCase):
    def test_same_arguments_same_bytes(self):
        self.assertEqual(generate(12), generate(12))
        self.assertEqual(generate(12, "lists,refs"), generate(12, "lists,refs"))

    def test_both_files_hold_the_same_words(self):
        rnl, tex = generate(4)
        plain_rnl = [re.sub(r"[*_]", "", p) for p in paragraphs(rnl)]
        plain_tex = [re.sub(r"\\(textbf|emph)\{([a-z]+)\}", r"\2", p) for p in paragraphs(tex)]
        self.assertEqual(len(plain_rnl), 20)
        self.assertEqual(plain_rnl, plain_tex)

    def test_inline_marks_draw_nothing(self):
        marked, _ = generate(6)
        plain, _ = generate(6, "inline")
        self.assertEqual([re.sub(r"[*_]", "", p) for p in paragraphs(marked)], paragraphs(plain))
        self.assertNotIn("*", "".join(paragraphs(plain)))

    def test_without_removes_from_both_files_with_what_needs_it(self):
        rnl, tex = generate(3, "numbering")
        self.assertNotIn("numbering", rnl)
        self.assertIn(r"\pagestyle{empty}", tex)
        self.assertIn(r"\section*{Section 1}", tex)
        # References need numbers: they go too.
        self.assertNotIn("@sec", rnl)
        self.assertNotIn(r"\ref", tex)
        rnl, tex = generate(3, "outline,equations,lists,tables")
        self.assertNotIn("#outline", rnl)
        self.assertNotIn(r"\tableofcontents", tex)
        self.assertNotIn("$", rnl)
        self.assertNotIn("equation", tex)
        self.assertNotIn("- First", rnl)
        self.assertNotIn("itemize", tex)
        self.assertNotIn("#table", rnl)
        self.assertNotIn("tabular", tex)

    def test_unknown_feature_is_a_usage_error(self):
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([sys.executable, GEN, "3", out, "--without", "charts"], capture_output=True)
            self.assertEqual(run.returncode, 2)
            self.assertFalse(os.path.exists(os.path.join(out, "main.rnl")))


if __name__ == "__main__":
    unittest.main()
