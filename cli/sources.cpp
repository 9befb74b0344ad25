#include "sources.h"

#include <sys/stat.h>

#include <optional>

#include "fetch.h"
#include "sitemap.h"
#include "walk.h"

namespace quorvel::cli {
namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Lister {
public:
    void add(const input::Found& found, Item::Kind kind) {
        if (!found.error.empty()) {
            add({Item::Kind::Error, found.page, found.error});
        } else {
            add({kind, found.page, ""});
        }
    }

    void add(Item item) {
        if (item.kind == Item::Kind::StandardInput) item.stdin_turn = stdin_count_++;
        // The one place an address gets the name it is shown by.
        if (item.kind == Item::Kind::Address) {
            item.address = item.name;
            item.name = input::shown_address(item.address);
        }
        out_.addresses = out_.addresses || item.kind == Item::Kind::Address;
        out_.items.push_back(std::move(item));
    }

    Items out_;

private:
    std::size_t stdin_count_ = 0;
};

}  // namespace

Items list_items(const Options& options) {
    Lister list;
    std::optional<input::Fetcher> fetcher;
    list.out_.name_pages = options.sources.size() > 1;
    for (const Source& source : options.sources) {
        if (source.kind == Source::Kind::Sitemap) {
            list.out_.name_pages = true;
            if (!fetcher) fetcher.emplace();
            for (const input::Found& f : input::read_sitemap(source.name, options.page.fetch, *fetcher)) {
                list.add(f, Item::Kind::Address);
            }
        } else if (source.name == "-") {
            list.add({Item::Kind::StandardInput, source.name, ""});
        } else if (input::is_address(source.name)) {
            list.add({Item::Kind::Address, source.name, ""});
        } else if (options.recursive && is_folder(source.name)) {
            list.out_.name_pages = true;
            for (const input::Found& f : input::walk_folder(source.name, options.include, options.links)) {
                list.add(f, Item::Kind::File);
            }
        } else {
            // A folder without -r too: reading it says it is one.
            list.add({Item::Kind::File, source.name, ""});
        }
    }
    return std::move(list.out_);
}

}  // namespace quorvel::cli
