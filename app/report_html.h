// The report the window shows: the page audit of a checked source and
// keyword, as quorvel-density --html renders it.
#ifndef QUORVEL_APP_REPORT_HTML_H
#define QUORVEL_APP_REPORT_HTML_H

#include <string>

#include "quorvel/auditor.h"

// A check the user made in the window.
struct ReportSubject {
    std::string source;   // the source area's text
    std::string keyword;  // the keyword field's text, spaces included
    // What the report calls the page and names as its encoding: the file or
    // address its source was loaded from and the encoding that was read, or
    // kTypedSourceName and kTypedSourceEncoding for a source the user put
    // in the source area themselves.
    std::string name;
    std::string encoding;
};

inline constexpr const char* kTypedSourceName = "网页源文件";
inline constexpr const char* kTypedSourceEncoding = "—";

// The audit of the subject with the command line's default options (the band
// 2–8 %, the top 10 terms and phrases, no folding), rendered as the command
// line's HTML report of one page. Throws quorvel::audit::LoadError when the
// lexicon cannot be loaded.
std::string render_report_html(const quorvel::audit::Auditor& auditor, const ReportSubject& subject);

// The options render_report_html() audits with.
const quorvel::audit::Options& report_audit_options();

#endif
