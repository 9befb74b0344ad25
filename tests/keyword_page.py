#!/usr/bin/env python3
"""Writes a page in which the keyword 关键字 occurs COUNT times, most of them
in the first two thirds of the text, among a few other words, so that the
report's charts carry counts of five and six digits:
    keyword_page.py COUNT > page.html
"""
import sys

count = int(sys.argv[1])
others = ["密度", "页面", "搜索引擎", "优化", "内容", "网站", "文章"]
parts = ["<html><head><title>关键字 测试</title></head><body><h1>关键字密度</h1><p>"]
written = 1 + 1  # the title's and the heading's
i = 0
while written < count:
    if i % 5 != 4:
        parts.append("关键字")
        written += 1
    else:
        parts.append(others[i % len(others)])
    if i % 40 == 0:
        parts.append("。</p><p>")
    i += 1
for j in range(i // 2):
    parts.append(others[j % len(others)])
parts.append("</p></body></html>\n")
sys.stdout.write("".join(parts))
