// The inputs a run checks: the page arguments, folders walked with -r and
// the pages of --sitemap, in the order the command line gives them, found
// one at a time while those before them are checked.
#ifndef QUORVEL_CLI_SOURCES_H
#define QUORVEL_CLI_SOURCES_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fetch.h"
#include "found.h"
#include "options.h"
#include "sitemap.h"

namespace quorvel::cli {

// One input, or something on the way to the inputs that could not be read.
struct Item {
    enum class Kind : unsigned char { File, StandardInput, Address, Error };
    Kind kind;
    // The path as given, "-" for standard input, or the address as
    // input::shown_address shows it (without a password): the name every
    // output gives the input.
    std::string name;
    std::string error;  // for Kind::Error: what could not be read, and why
    // For Kind::StandardInput: how many "-" come before this one. Standard
    // input is read in that order, whatever the threads do.
    std::size_t stdin_turn = 0;
    // For Kind::Address: the address as given, password and all, to fetch.
    std::string address = {};
};

// How far the listing is, for the progress line.
struct Listing {
    std::size_t inputs = 0;  // found so far, given or not
    bool complete = false;   // every input is found
    std::size_t sitemaps = 0;
    std::size_t sitemaps_read = 0;
};

class Lister {
public:
    // Reads the sitemaps given as "-" now, before any page, as standard
    // input can be read once; up to `jobs` sitemaps of an index are fetched
    // at once. Throws when libcurl cannot be set up.
    Lister(const Options& options, unsigned jobs);
    ~Lister();
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    // The next input, or none after the last: a folder is walked and a
    // sitemap read when their turn comes. Not for two threads at once.
    std::optional<Item> next();
    // How many inputs next() gives without reading anything: those of a
    // folder walked. From the thread that calls next().
    std::size_t buffered() const { return sitemap_ ? 0 : walked_.size() - walked_next_; }

    // Whether results name their page: when there are several arguments,
    // or any folder or sitemap (whose pages the user did not name).
    bool name_pages() const { return name_pages_; }
    // Whether any input may be an address.
    bool addresses() const { return addresses_; }
    // From any thread.
    Listing listing() const;

    // Files that a folder walked lists but that are no page of the run
    // (the report's new file, say): `path` is left out when this says so.
    void leave_out(std::function<bool(const std::string& path)> file) { leave_out_ = std::move(file); }

private:
    std::optional<Item> from(const input::Found& found, Item::Kind kind);
    static Item address(const std::string& given);

    const Options& options_;
    unsigned jobs_;
    bool name_pages_ = false;
    bool addresses_ = false;
    std::size_t source_ = 0;  // the next source
    std::size_t stdin_count_ = 0;
    std::optional<input::Fetcher> fetcher_;  // for the sitemaps, in turn
    std::map<std::size_t, input::SitemapRead> read_first_;
    std::unique_ptr<input::SitemapStream> sitemap_;
    std::vector<input::Found> walked_;
    std::size_t walked_next_ = 0;
    // The inputs found and the sitemaps read, those of the current sitemap
    // apart.
    std::atomic<std::size_t> inputs_{0};
    std::atomic<std::size_t> sitemaps_{0};
    std::atomic<std::size_t> sitemaps_read_{0};
    mutable std::mutex current_mutex_;  // while current_ changes
    const input::SitemapCount* current_ = nullptr;
    std::atomic<bool> complete_{false};
    std::function<bool(const std::string&)> leave_out_;
};

}  // namespace quorvel::cli

#endif
