// Finding the page files in a folder and the folders under it.
#ifndef QUORVEL_INPUT_WALK_H
#define QUORVEL_INPUT_WALK_H

#include <string>
#include <string_view>
#include <vector>

#include "found.h"

namespace quorvel::input {

// The names of page files that a walk takes without being told.
inline constexpr const char* kPagePatterns[] = {"*.html", "*.htm", "*.xhtml", "*.shtml"};

// Whether a file's name (not its path) matches one of kPagePatterns or of
// `include`, shell patterns as fnmatch reads them, letters compared without
// regard to case (INDEX.HTM is a page).
bool is_page_name(std::string_view name, const std::vector<std::string>& include);

// How a walk treats the symbolic links it meets under the folder (a link
// named as the folder itself is always followed), as GNU grep does with -r
// and -R.
enum class Links : unsigned char {
    Skip,    // -r: a link met on the way is passed over, to a folder or a file
    Follow,  // -R: every link is followed
};

// The page files in `folder` and every folder under it, in sorted path order
// (bytes compared), each as `folder` joined with the names on the way.
// With Links::Follow, symbolic links are followed, but no folder is entered
// twice, so a link that points back up never loops; a folder is walked under
// its own name rather than through a link to it, when the walk meets both,
// and a link to nowhere with a page's name is listed, so that reading it
// says why it cannot be read. With Links::Skip no link is followed, so that
// a link to / or /proc never takes the walk out of the folder. A folder that
// cannot be read is an error in its place in the order; so is a file with a
// page's name that is not a regular file (a pipe would never end).
std::vector<Found> walk_folder(const std::string& folder, const std::vector<std::string>& include, Links links);

}  // namespace quorvel::input

#endif
