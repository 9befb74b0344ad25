// The list of inputs a run checks: the page arguments, folders walked with
// -r and the pages of --sitemap, in the order the command line gives them.
#ifndef QUORVEL_CLI_SOURCES_H
#define QUORVEL_CLI_SOURCES_H

#include <cstddef>
#include <string>
#include <vector>

#include "options.h"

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

struct Items {
    std::vector<Item> items;
    // Whether results name their page: when there are several arguments,
    // or any folder or sitemap (whose pages the user did not name).
    bool name_pages = false;
    // Whether any input is an address.
    bool addresses = false;
};

// Lists the inputs, reading the sitemaps on the way.
Items list_items(const Options& options);

}  // namespace quorvel::cli

#endif
