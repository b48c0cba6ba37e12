#!/usr/bin/env python3
"""Writes one benchmark document twice, as Runel and as LaTeX, with the same text.

    gen_doc.py SECTIONS DIR [--without LIST]

DIR/main.rnl and DIR/main.tex: an outline and the numbering settings, then per section a labelled
heading, five paragraphs of 90 words, an equation, a sentence of references, a three-item list and
a small table with a header row. LIST names features to leave out of both files, separated by
commas: outline, numbering (headings, equations, pages), equations, refs, lists, inline (strong and
emphasis), tables. A feature that needs a
removed one goes with it. The same arguments always give the same bytes.
"""
import argparse
import os
import random
import sys

FEATURES = ("outline", "numbering", "equations", "refs", "lists", "inline", "tables")
# A reference needs a number to print and an equation to point at.
NEEDS = {"refs": ("numbering", "equations")}

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore "
         "magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip ex ea commodo "
         "consequat duis aute irure in reprehenderit voluptate velit esse cillum fugiat nulla pariatur excepteur sint "
         "occaecat cupidatat non proident sunt culpa qui officia deserunt mollit anim id est laborum").split()
PARAGRAPH_WORDS = 90
# Fixed word positions, so that marking them draws nothing from the generator.
STRONG_AT = (5, 47)
EMPH_AT = (21, 66)


def features_without(removed):
    kept = set(FEATURES) - set(removed)
    changed = True
    while changed:
        changed = False
        for feature, needs in NEEDS.items():
            if feature in kept and any(need not in kept for need in needs):
                kept.discard(feature)
                changed = True
    return kept


def paragraph(rng, inline):
    """One paragraph as (Runel text, LaTeX text); the draws never depend on the features."""
    words = [rng.choice(WORDS) for _ in range(PARAGRAPH_WORDS)]
    words[0] = words[0].capitalize()
    rnl, tex = list(words), list(words)
    if inline:
        for at in STRONG_AT:
            rnl[at], tex[at] = "*%s*" % words[at], r"\textbf{%s}" % words[at]
        for at in EMPH_AT:
            rnl[at], tex[at] = "_%s_" % words[at], r"\emph{%s}" % words[at]
    return " ".join(rnl) + ".", " ".join(tex) + "."


def generate(sections, kept):
    rng = random.Random(7)
    numbering = "numbering" in kept
    tex = [r"\documentclass[11pt]{article}", r"\usepackage[a4paper,margin=2.5cm]{geometry}",
           r"\usepackage{amsmath}"]
    if not numbering:
        tex.append(r"\pagestyle{empty}")
    tex.append(r"\begin{document}")
    rnl = ['#set page(paper: "a4", margin: 2.5cm)', "#set text(size: 11pt)"]
    if numbering:
        rnl += ['#set page(numbering: "1")', '#set heading(numbering: "1.1")',
                '#set math.equation(numbering: "(1)")']
    if "outline" in kept:
        tex.append(r"\tableofcontents")
        rnl.append("#outline()")
    for s in range(1, sections + 1):
        title = "Section %d" % s
        if numbering:
            tex.append(r"\section{%s}\label{sec%d}" % (title, s))
        elif "outline" in kept:
            tex.append(r"\section*{%s}\addcontentsline{toc}{section}{%s}\label{sec%d}" % (title, title, s))
        else:
            tex.append(r"\section*{%s}\label{sec%d}" % (title, s))
        rnl.append("= %s <sec%d>" % (title, s))
        for _ in range(5):
            r, t = paragraph(rng, "inline" in kept)
            tex.append(t + "\n")
            rnl.append(r + "\n")
        if "equations" in kept:
            body = r"\int_0^1 x^{%d} \, dx = \frac{1}{%d}" % (s, s + 1)
            if numbering:
                tex.append(r"\begin{equation} %s \label{eq%d} \end{equation}" % (body, s))
                rnl.append("$ integral_0^1 x^%d dif x = 1/%d $ <eq%d>\n" % (s, s + 1, s))
            else:
                tex.append(r"\begin{equation*} %s \end{equation*}" % body)
                rnl.append("$ integral_0^1 x^%d dif x = 1/%d $\n" % (s, s + 1))
        if "refs" in kept:
            tex.append(r"See Section~\ref{sec%d} and Equation~\ref{eq%d}." % (max(1, s - 1), s))
            rnl.append("See @sec%d and @eq%d.\n" % (max(1, s - 1), s))
        if "lists" in kept:
            tex.append(r"\begin{itemize}\item First %d \item Second \item Third\end{itemize}" % s)
            rnl.append("- First %d\n- Second\n- Third\n" % s)
        if "tables" in kept:
            tex.append(r"\begin{tabular}{|l|l|}\hline Item & Count \\ \hline First %d & %d \\ \hline Second & %d \\ "
                       r"\hline\end{tabular}" % (s, s, 2 * s))
            rnl.append("#table(columns: 2, table.header[Item][Count], [First %d], [%d], [Second], [%d])\n" % (s, s, 2 * s))
    tex.append(r"\end{document}")
    return "\n".join(rnl) + "\n", "\n".join(tex) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description="Write DIR/main.rnl and DIR/main.tex with the same text.")
    parser.add_argument("sections", type=int)
    parser.add_argument("dir")
    parser.add_argument("--without", default="", help="features to leave out, separated by commas")
    args = parser.parse_args(argv)
    removed = [name for name in args.without.split(",") if name]
    unknown = [name for name in removed if name not in FEATURES]
    if unknown:
        parser.error("unknown feature %s (known: %s)" % (", ".join(unknown), ", ".join(FEATURES)))
    if args.sections < 1:
        parser.error("SECTIONS must be at least 1")
    rnl, tex = generate(args.sections, features_without(removed))
    os.makedirs(args.dir, exist_ok=True)
    for name, text in (("main.rnl", rnl), ("main.tex", tex)):
        with open(os.path.join(args.dir, name), "wb") as out:
            out.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
