#!/usr/bin/env python3
"""Scores a segmenter on the labelled sentences of tests/data/segmentation.tsv.

Usage: segment_score.py LABELS CUT_COMMAND...
The command reads the sentences, one a line, on standard input and writes
each as its words separated by spaces. Each word of a sentence's label the
segmenter does not give whole is an error, and so is each fragment it gives
that the label says a reader never cuts. Prints the errors, then the total.
"""
import subprocess
import sys


def main():
    labels, command = sys.argv[1], sys.argv[2:]
    cases = []
    with open(labels, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            sentence, words, fragments = line.split("\t")[:3]
            cases.append((sentence, words.split(), fragments.split()))
    text = "".join(s + "\n" for s, _, _ in cases)
    out = subprocess.run(command, input=text, capture_output=True, text=True, check=True).stdout
    cuts = out.split("\n")
    errors = 0
    wrong = 0
    for (sentence, words, fragments), cut in zip(cases, cuts):
        got = cut.split()
        missing = [w for w in words if w not in got]
        cut_wrong = [f for f in fragments if f in got]
        if missing or cut_wrong:
            wrong += 1
            errors += len(missing) + len(cut_wrong)
            print(f"{sentence}: {' / '.join(got)}"
                  + (f"; missing {' '.join(missing)}" if missing else "")
                  + (f"; wrong {' '.join(cut_wrong)}" if cut_wrong else ""))
    print(f"errors: {errors} in {wrong} of {len(cases)} sentences")


if __name__ == "__main__":
    main()
