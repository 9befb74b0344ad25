/*
 * Audits a checked source for its one keyword under one shared set of default options, then
 * renders that single page as report HTML.
 */
#include "report_html.h"

#include <vector>

#include "quorvel/report.h"

const quorvel::audit::Options& report_audit_options() {
    // Built once, on first call; lexicon preparation and reports use this same object.
    static const quorvel::audit::Options options;
    return options;
}

std::string render_report_html(const quorvel::audit::Auditor& auditor, const ReportSubject& subject) {
    const quorvel::audit::Options& options = report_audit_options();
    const quorvel::audit::PageAudit audit = auditor.audit(subject.source, {subject.keyword}, options);
    const quorvel::report::Page page{subject.name, subject.encoding, audit};
    return quorvel::report::render({&page, 1}, options);
}
