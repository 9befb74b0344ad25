#!/usr/bin/env python3
"""Runs quorvel-density --json on pages of several kinds, with and without
--report and the folding options, and validates every line it writes against
the JSON Schema shipped with it. Also makes sure the schema is strict enough
to reject lines that break it.

    validate_json.py QUORVEL_DENSITY SCHEMA SAMPLE_PAGE
"""
import copy
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def run(program, args, stdin=b""):
    done = subprocess.run([program, *args], input=stdin, capture_output=True, check=False)
    if done.returncode not in (0, 1):
        sys.exit(f"{args}: exit status {done.returncode}: {done.stderr.decode()}")
    return [json.loads(line) for line in done.stdout.decode().splitlines()]


def main():
    program, schema_path, sample = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    with tempfile.TemporaryDirectory() as tmp:
        pages = {
            "empty.html": b"",
            "wide.html": "<title>ＳＥＯ</title><p>關鍵字 seo ２０２４</p>".encode(),
            "long.html": b"<p>" + b"a" * 12000 + b"</p>",
        }
        for name, data in pages.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        files = [sample, *(os.path.join(tmp, n) for n in pages)]
        keywords = ["-k", "关键字", "-k", "seo", "-k", "", "-k", "a", "-k", "a very long keyword indeed"]
        lines = []
        for extra in ([], ["--report"], ["--report", "--fold-width", "--fold-chinese", "--range", "0.5:3"],
                      ["--fold-width"], ["--report", "--top", "0"]):
            lines += run(program, ["--json", *extra, *keywords, *files])
        lines += run(program, ["--json", "--report", "-"], stdin=b"<h1>x</h1>")

    reports = [line for line in lines if "report" in line]
    assert reports, "no line had a report"
    assert any(r["report"]["range"]["verdict"] is None for r in reports)
    assert any(len(r["report"]["positions"]) == 10000 for r in reports)
    for line in lines:
        validator.validate(line)

    # Lines that break the schema are rejected.
    broken = []
    r = copy.deepcopy(reports[0])
    del r["report"]["spread"][0]
    broken.append(r)
    r = copy.deepcopy(reports[0])
    r["report"]["regions"]["h7"] = {"characters": 0, "occurrences": 0}
    broken.append(r)
    r = copy.deepcopy(reports[0])
    r["report"]["range"]["verdict"] = "high"
    broken.append(r)
    r = copy.deepcopy(reports[0])
    del r["text"]
    broken.append(r)
    for b in broken:
        if validator.is_valid(b):
            sys.exit(f"the schema accepts a broken line: {json.dumps(b)[:200]}")

    print(f"{len(lines)} lines valid, {len(broken)} broken lines rejected")


if __name__ == "__main__":
    main()
