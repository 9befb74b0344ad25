#include "walk.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <utility>

namespace quorvel::input {
namespace {

std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

class Walk {
public:
    Walk(const std::vector<std::string>& include, Links links) : include_(include), links_met_(links) {}

    void folder(const std::string& path) {
        std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) {
            found_.push_back({path, "cannot read folder " + path + ": " + std::strerror(errno)});
            return;
        }
        std::vector<std::string> names;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) break;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        if (errno != 0) found_.push_back({path, "cannot read folder " + path + ": " + std::strerror(errno)});
        dir.reset();
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) entry(join(path, name), name);
    }

    // The first time a folder is met; false when it was entered before.
    bool first_visit(const struct stat& st) { return entered_.insert({st.st_dev, st.st_ino}).second; }

    // Follows the links to folders met so far, and those met on the way,
    // each folder that was not entered already.
    void linked_folders() {
        while (!links_.empty()) {
            const std::string path = std::move(links_.front());
            links_.pop_front();
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && first_visit(st)) folder(path);
        }
    }

    std::vector<Found> take() {
        std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.page < b.page; });
        return std::move(found_);
    }

private:
    void entry(const std::string& path, const std::string& name) {
        struct stat st {};
        if (links_met_ == Links::Skip) {
            // The entry itself, not what it points to: a link is passed
            // over, whatever it points to.
            if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
            if (S_ISDIR(st.st_mode)) {
                if (first_visit(st)) folder(path);
                return;
            }
            page(path, name, st);
            return;
        }
        if (::stat(path.c_str(), &st) != 0) {
            // A link to nowhere, say: reading it gives the reason.
            if (is_page_name(name, include_)) found_.push_back({path, ""});
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            // Folders under their own names first: a link is followed only
            // after the walk, and only to a folder it has not entered.
            struct stat own {};
            if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
                links_.push_back(path);
            } else if (first_visit(st)) {
                folder(path);
            }
            return;
        }
        page(path, name, st);
    }

    // A file that is not a folder: a page when its name is a page's.
    void page(const std::string& path, const std::string& name, const struct stat& st) {
        if (!is_page_name(name, include_)) return;
        if (S_ISREG(st.st_mode)) {
            found_.push_back({path, ""});
        } else {
            found_.push_back({path, "cannot read " + path + ": not a regular file"});
        }
    }

    const std::vector<std::string>& include_;
    const Links links_met_;
    std::set<std::pair<dev_t, ino_t>> entered_;
    std::deque<std::string> links_;  // in the order they were met
    std::vector<Found> found_;
};

bool matches(const char* pattern, const std::string& name) {
    return ::fnmatch(pattern, name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace

bool is_page_name(std::string_view name, const std::vector<std::string>& include) {
    const std::string n(name);
    for (const char* p : kPagePatterns) {
        if (matches(p, n)) return true;
    }
    for (const std::string& p : include) {
        if (matches(p.c_str(), n)) return true;
    }
    return false;
}

std::vector<Found> walk_folder(const std::string& folder, const std::vector<std::string>& include, Links links) {
    Walk walk(include, links);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) walk.first_visit(st);
    walk.folder(folder);
    walk.linked_folders();
    return walk.take();
}

}  // namespace quorvel::input
