#include <utility>

#include "quorvel/report.h"

namespace quorvel::report {

void trim_to_shown(audit::PageAudit& page) {
    // render() looks at most 3 bytes back from kTextLimit for a character's
    // start, and needs one byte past it to know that the text goes on.
    constexpr std::size_t kKept = kTextLimit + 4;
    if (page.cleaned.size() > kKept) {
        page.cleaned.resize(kKept);
        page.cleaned.shrink_to_fit();
    }
}

void PageList::add(std::string name, std::string encoding, audit::PageAudit audit) {
    trim_to_shown(audit);
    entries_.push_back({std::move(name), std::move(encoding), std::move(audit)});
}

std::string PageList::render(const audit::Options& options) const {
    std::vector<Page> pages;
    pages.reserve(entries_.size());
    for (const Entry& e : entries_) pages.push_back({e.name, e.encoding, e.audit});
    return report::render(pages, options);
}

}  // namespace quorvel::report
