#!/usr/bin/env python3
"""Runs quorvel-density --json on pages of several kinds, with and without
--report and the folding options, and validates every line it writes against
the JSON Schema shipped with it, --budget lines included. Also makes sure the
schema is strict enough to reject lines that break it, and that the schema of
budget files accepts the budgets the program accepts and no other.

    validate_json.py QUORVEL_DENSITY SCHEMA BUDGET_SCHEMA SAMPLE_PAGE
"""
import copy
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def run(program, args, stdin=b"", statuses=(0, 1)):
    done = subprocess.run([program, *args], input=stdin, capture_output=True, check=False)
    if done.returncode not in statuses:
        sys.exit(f"{args}: exit status {done.returncode}: {done.stderr.decode()}")
    return [json.loads(line) for line in done.stdout.decode().splitlines()]


def check_budget_schema(program, budget_schema_path, tmp):
    """Budget files: the schema accepts those the program accepts, and
    rejects those it refuses."""
    with open(budget_schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    page = os.path.join(tmp, "wide.html")
    budgets = [
        ({"keywords": ["关键字", "seo"], "density": {"min": 2, "max": 8},
          "require": ["title", "description", "h1"], "min_characters": 300}, True),
        ({}, True),
        ({"$schema": "quorvel-density-budget.schema.json", "min_characters": 0}, True),
        ({"keywords": ["seo"], "density": {"max": 2.5}}, True),
        ({"keywords": ["seo"], "require": ["body", "alt", "links", "h6"]}, True),
        ({"keywords": [""]}, False),
        ({"keywords": "seo"}, False),
        ({"density": {}}, False),
        ({"keywords": ["seo"], "density": {"min": -1}}, False),
        ({"keywords": ["seo"], "density": {"low": 1}}, False),
        ({"keywords": ["seo"], "require": ["h7"]}, False),
        ({"min_characters": 1.5}, False),
        ({"min_characters": -3}, False),
        ({"densty": {"max": 8}}, False),
    ]
    for budget, valid in budgets:
        path = os.path.join(tmp, "budget.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(budget, f, ensure_ascii=False)
        done = subprocess.run([program, "--budget", path, page], capture_output=True, check=False)
        accepted = done.returncode != 2
        if accepted != valid or validator.is_valid(budget) != valid:
            sys.exit(f"budget {budget}: the program {'accepts' if accepted else 'refuses'} it, "
                     f"the schema {'accepts' if validator.is_valid(budget) else 'refuses'} it")
    return len(budgets)


def main():
    program, schema_path, budget_schema_path, sample = sys.argv[1:5]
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
        # Budgets that fail every kind of assertion, and one that holds.
        budget = os.path.join(tmp, "budget.json")
        for b in ({"keywords": ["关键字"], "density": {"min": 2, "max": 8}, "require": ["h1", "title"],
                   "min_characters": 50},
                  {"keywords": ["a very long keyword indeed"], "density": {"min": 0.5}},
                  {"min_characters": 0}):
            with open(budget, "w", encoding="utf-8") as f:
                json.dump(b, f, ensure_ascii=False)
            lines += run(program, ["--json", "--budget", budget, "-k", "seo", *files], statuses=(0, 1, 3))
        budgets = check_budget_schema(program, budget_schema_path, tmp)

    failures = [f for line in lines for f in line.get("budget", [])]
    for kind in ("density", "require", "min_characters"):
        assert any(f["assertion"] == kind for f in failures), f"no {kind} failure"
    assert any(f["assertion"] == "density" and f["density"] is None for f in failures)
    assert any(line.get("budget") == [] for line in lines)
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
    failed = [line for line in lines if line.get("budget")]
    r = copy.deepcopy(failed[0])
    r["budget"][0]["assertion"] = "maximum"
    broken.append(r)
    r = copy.deepcopy(failed[0])
    del r["budget"][0]["message"]
    broken.append(r)
    for b in broken:
        if validator.is_valid(b):
            sys.exit(f"the schema accepts a broken line: {json.dumps(b)[:200]}")

    print(f"{len(lines)} lines valid, {len(broken)} broken lines rejected, {budgets} budgets judged alike")


if __name__ == "__main__":
    main()
