// jieba (the @node-rs/jieba package, installed with npm into a folder under
// build/, never committed) beside the audit, over the same dictionary file.
//
//   node bench/jieba.mjs MODULES DICT cut
//     writes each line of standard input as its words separated by spaces
//     (white space and punctuation left out), for segment_score.py;
//   node bench/jieba.mjs MODULES DICT time FILE...
//     cuts the text of each file (already extracted from its HTML) five
//     times and prints the best time in seconds and the bytes, as JSON.
//
// MODULES is the node_modules folder that holds @node-rs/jieba. The
// dictionary is loaded before the clock starts. cut(text, false): the
// dictionary's words only, no guessing of unknown words by a hidden Markov
// model, as the audit does.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [modules, dictPath, mode, ...files] = process.argv.slice(2);
const require = createRequire(path.resolve(modules) + "/");
const { Jieba } = require("@node-rs/jieba");
const jieba = Jieba.withDict(readFileSync(dictPath));

if (mode === "cut") {
  const input = readFileSync(0, "utf8").split("\n");
  if (input.at(-1) === "") input.pop();
  const out = input.map((line) =>
    jieba.cut(line, false).filter((w) => /[\p{L}\p{N}]/u.test(w)).join(" "));
  process.stdout.write(out.join("\n") + "\n");
} else if (mode === "time") {
  const texts = files.map((f) => readFileSync(f, "utf8"));
  const bytes = files.reduce((n, f) => n + readFileSync(f).length, 0);
  let best = Infinity;
  let words = 0;
  for (let round = 0; round < 5; ++round) {
    const start = process.hrtime.bigint();
    words = 0;
    for (const t of texts) words += jieba.cut(t, false).length;
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    best = Math.min(best, seconds);
  }
  console.log(JSON.stringify({ seconds: best, bytes, words }));
} else {
  console.error("usage: jieba.mjs MODULES DICT cut|time [FILE...]");
  process.exit(2);
}
