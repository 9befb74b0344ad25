// Inputs for the density benchmarks: pages that look like a real site's
// source, and hostile inputs of the same size. Every input is built from a
// fixed seed, so each run of the benchmarks measures the same bytes.
#ifndef QUORVEL_BENCH_PAGE_GENERATOR_H
#define QUORVEL_BENCH_PAGE_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::bench {

// The keywords the realistic page is written around: the Chinese one occurs at
// a rate an optimised page would have (a few percent of the text), the Latin
// one less often and in mixed case ("SEO", "Seo", "seo").
inline constexpr std::string_view kChineseKeyword = "关键字";
inline constexpr std::string_view kLatinKeyword = "seo";
// A keyword made of characters the realistic page never uses.
inline constexpr std::string_view kAbsentKeyword = "从未出现";

// A page of about `bytes` bytes (a little over, never under): doctype, head
// with meta keywords and description, a style and script block, then a body
// of articles, navigation lists, tables, forms, inline scripts, server blocks
// and comments, indented and broken into lines. About half the visible
// characters are Chinese, the rest Latin words with entities (&nbsp; &gt;
// &lt; &amp;) among them. A larger page continues the same stream of content,
// so pages of different sizes have the same mix.
std::string realistic_page(std::size_t bytes);

// Another page of the same kind, its words and layout drawn from `seed`: the
// pages of a site.
std::string realistic_page(std::size_t bytes, std::uint64_t seed);

// `unit` repeated to exactly `bytes` bytes, the last copy cut short.
std::string repeated(std::string_view unit, std::size_t bytes);

// A page whose meta description and meta keywords both open and never close:
// the cleaned text then carries most of the page more than once, so this is
// the input that makes the meta handling do the most work per byte.
std::string unclosed_meta_page(std::size_t bytes);

}  // namespace quorvel::bench

#endif
