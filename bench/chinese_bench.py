#!/usr/bin/env python3
"""The page audit on real Chinese pages beside jieba's bare cut of their text.

    bench/chinese_bench.py BUILD_DIR [--mb 20] [--runs 5] [PAGE_OR_FOLDER...]

The pages default to Debian's Chinese manuals: maint-guide-zh-cn,
debian-reference-zh-cn and gimp-help-zh-cn (their HTML files). They are
copied into a scratch folder, over again when there are fewer than --mb
megabytes (10^6 bytes) of them, so that every run reads the same bytes.

Measured side by side in one run, each the best of --runs:
  - the whole audit: `quorvel-density -j 1 -k 软件包 --report --top 10` over
    the folder of pages, one process, HTML parsing included;
  - the same without --report (the classic check);
  - the dictionary's load: the audit of a page of one word;
  - jieba (@node-rs/jieba under node, `Jieba.withDict(dict).cut(text, false)`
    over jieba's dict.txt, the dictionary loaded before the clock starts) on
    the visible text of the same pages, as quorvel-density's --json gives it.
jieba is installed with npm into BUILD_DIR/jieba the first time (npm and
node needed); the audit reads the same dict.txt from python3-jieba.

Speeds are in MB of the pages' visible text per second, for both, so that
the ratio is jieba's time over the audit's.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DICT = "/usr/lib/python3/dist-packages/jieba/dict.txt"
DEFAULT_PAGES = [
    "/usr/share/doc/maint-guide-zh-cn/html",
    "/usr/share/doc/debian-reference-zh-cn/docs",
    "/usr/share/gimp/2.0/help/zh_CN",
]
KEYWORD = "软件包"


def html_files(paths):
    out = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, files in sorted(os.walk(p)):
                out += [os.path.join(root, f) for f in sorted(files) if f.endswith(".html")]
        elif os.path.isfile(p):
            out.append(p)
    return out


def best_of(runs, command, **kwargs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("pages", nargs="*")
    ap.add_argument("--mb", type=float, default=20)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    density = os.path.join(build, "cli", "quorvel-density")
    modules = os.path.join(build, "jieba", "node_modules")
    if not os.path.isdir(os.path.join(modules, "@node-rs", "jieba")):
        os.makedirs(os.path.join(build, "jieba"), exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", os.path.join(build, "jieba"), "@node-rs/jieba"], check=True)

    sources = html_files(args.pages or DEFAULT_PAGES)
    if not sources:
        sys.exit("no pages: install maint-guide-zh-cn, debian-reference-zh-cn or gimp-help-zh-cn, or name pages")
    work = tempfile.mkdtemp(prefix="quorvel-chinese-bench-")
    try:
        pages_dir = os.path.join(work, "pages")
        text_dir = os.path.join(work, "text")
        os.makedirs(pages_dir)
        os.makedirs(text_dir)
        page_bytes = 0
        copies = 0
        texts = {}
        while page_bytes < args.mb * 1e6:
            copies += 1
            for i, src in enumerate(sources):
                dst = os.path.join(pages_dir, f"{copies:02d}-{i:04d}.html")
                shutil.copyfile(src, dst)
                page_bytes += os.path.getsize(dst)
                if src not in texts:
                    out = subprocess.run([density, "--json", "-k", KEYWORD, src], check=True,
                                         capture_output=True, text=True).stdout
                    texts[src] = json.loads(out.splitlines()[0])["text"]
                with open(os.path.join(text_dir, f"{copies:02d}-{i:04d}.txt"), "w", encoding="utf-8") as f:
                    f.write(texts[src])
        text_files = sorted(os.path.join(text_dir, f) for f in os.listdir(text_dir))
        text_bytes = sum(os.path.getsize(f) for f in text_files)
        tiny = os.path.join(work, "tiny.html")
        with open(tiny, "w", encoding="utf-8") as f:
            f.write("<p>软件包</p>\n")

        audit = [density, "-j", "1", "-r", "-k", KEYWORD, "--report", "--top", "10", pages_dir]
        classic = [density, "-j", "1", "-r", "-k", KEYWORD, pages_dir]
        jieba = ["node", os.path.join(HERE, "jieba.mjs"), modules, DICT, "time"] + text_files
        # Warm the page cache, then take turns so that both see the same load
        # of the machine.
        best = {"audit": None, "classic": None, "load": None, "jieba": None}
        for _ in range(args.runs):
            for name, command in (("audit", audit), ("classic", classic),
                                  ("load", [density, "-k", KEYWORD, "--report", tiny])):
                t = best_of(1, command)
                best[name] = t if best[name] is None else min(best[name], t)
            out = subprocess.run(jieba, check=True, capture_output=True, text=True).stdout
            t = json.loads(out)["seconds"]
            best["jieba"] = t if best["jieba"] is None else min(best["jieba"], t)

        mb = text_bytes / 1e6
        print(f"pages: {len(sources)} files x {copies} = {page_bytes / 1e6:.1f} MB of HTML, "
              f"{mb:.1f} MB of visible text")
        print(f"jieba cut (@node-rs/jieba, dictionary loaded before): {best['jieba']:.3f} s, "
              f"{mb / best['jieba']:.1f} MB/s of text")
        print(f"audit (quorvel-density -j 1 --report --top 10, one process): {best['audit']:.3f} s, "
              f"{mb / best['audit']:.1f} MB/s of text, {page_bytes / 1e6 / best['audit']:.1f} MB/s of HTML")
        print(f"dictionary load (audit of a page of one word): {best['load']:.3f} s")
        print(f"classic check (no --report): {best['classic']:.3f} s, "
              f"{page_bytes / 1e6 / best['classic']:.1f} MB/s of HTML")
        ratio = best["jieba"] / best["audit"]
        print(f"audit speed / jieba speed: {ratio:.2f} (target 1.5: {'met' if ratio >= 1.5 else 'not met'})")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
