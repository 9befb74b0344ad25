/*
 * Audits a subject's source for its single keyword with default options (band 2–8 %, top 10, no
 * folding), then renders it as a one-page report with those same options.
 */
#include "window_report.h"

#include <vector>

#include "quorvel/report.h"

const quorvel::audit::Options& window_report_options() {
    // Made once, on the first call, and shared by every report.
    static const quorvel::audit::Options options;
    return options;
}

std::string render_window_report(const quorvel::audit::Auditor& auditor, const ReportSubject& subject) {
    const quorvel::audit::Options& options = window_report_options();
    const quorvel::audit::PageAudit audit = auditor.audit(subject.source, {subject.keyword}, options);
    const quorvel::report::Page page{subject.name, subject.encoding, audit};
    return quorvel::report::render({&page, 1}, options);
}
