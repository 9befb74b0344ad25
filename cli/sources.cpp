#include "sources.h"

#include <sys/stat.h>

#include "walk.h"

namespace quorvel::cli {
namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Lister::Lister(const Options& options, unsigned jobs) : options_(options), jobs_(jobs) {
    name_pages_ = options.sources.size() > 1;
    for (std::size_t s = 0; s < options.sources.size(); ++s) {
        const Source& source = options.sources[s];
        if (source.kind == Source::Kind::Sitemap) {
            name_pages_ = true;
            addresses_ = true;
            if (!fetcher_) fetcher_.emplace();
            // Read before any "-" page, as when every sitemap was read
            // before the first page.
            if (source.name == "-") read_first_[s] = input::read_one_sitemap("-", options.page.fetch, *fetcher_);
        } else if (input::is_address(source.name)) {
            addresses_ = true;
        } else if (source.name != "-" && options.recursive && is_folder(source.name)) {
            name_pages_ = true;
        }
    }
}

Lister::~Lister() = default;

std::optional<Item> Lister::from(const input::Found& found, Item::Kind kind) {
    if (!found.error.empty()) return Item{Item::Kind::Error, found.page, found.error};
    if (kind == Item::Kind::Address) return address(found.page);
    return Item{kind, found.page, ""};
}

// The one place an address gets the name it is shown by.
Item Lister::address(const std::string& given) {
    Item item{Item::Kind::Address, input::shown_address(given), ""};
    item.address = given;
    return item;
}

std::optional<Item> Lister::next() {
    for (;;) {
        if (sitemap_) {
            if (std::optional<input::Found> found = sitemap_->next()) return from(*found, Item::Kind::Address);
            {
                const std::lock_guard lock(current_mutex_);
                const input::SitemapCount& count = sitemap_->count();
                inputs_ += count.found;
                sitemaps_ += count.listed;
                sitemaps_read_ += count.read;
                current_ = nullptr;
            }
            sitemap_.reset();
        }
        if (walked_next_ < walked_.size()) return from(walked_[walked_next_++], Item::Kind::File);
        walked_.clear();
        walked_next_ = 0;
        if (source_ == options_.sources.size()) {
            complete_ = true;
            return std::nullopt;
        }
        const std::size_t s = source_++;
        const Source& source = options_.sources[s];
        if (source.kind == Source::Kind::Sitemap) {
            std::optional<input::SitemapRead> first;
            if (const auto read = read_first_.find(s); read != read_first_.end()) {
                first = std::move(read->second);
                read_first_.erase(read);
            }
            // Fetched ahead only when there are other jobs to check what is
            // found meanwhile: with the one reading in turn, `jobs` at once.
            sitemap_ = std::make_unique<input::SitemapStream>(source.name, options_.page.fetch, *fetcher_,
                                                              jobs_ - 1, std::move(first));
            const std::lock_guard lock(current_mutex_);
            current_ = &sitemap_->count();
            continue;
        }
        // Every input is found once the last source is, but for the pages
        // of a sitemap, found as it is read.
        const bool last = source_ == options_.sources.size();
        if (options_.recursive && source.name != "-" && !input::is_address(source.name) && is_folder(source.name)) {
            walked_ = input::walk_folder(source.name, options_.include, options_.links);
            if (leave_out_) {
                std::erase_if(walked_, [&](const input::Found& f) { return f.error.empty() && leave_out_(f.page); });
            }
            inputs_ += walked_.size();
            complete_ = last;
            continue;
        }
        ++inputs_;
        complete_ = last;
        if (source.name == "-") return Item{Item::Kind::StandardInput, source.name, "", stdin_count_++};
        if (input::is_address(source.name)) return address(source.name);
        // A folder without -r too: reading it says it is one.
        return Item{Item::Kind::File, source.name, ""};
    }
}

Listing Lister::listing() const {
    const std::lock_guard lock(current_mutex_);
    Listing l;
    l.complete = complete_;
    l.inputs = inputs_;
    l.sitemaps = sitemaps_;
    l.sitemaps_read = sitemaps_read_;
    if (current_) {
        l.inputs += current_->found;
        l.sitemaps += current_->listed;
        l.sitemaps_read += current_->read;
    }
    return l;
}

}  // namespace quorvel::cli
