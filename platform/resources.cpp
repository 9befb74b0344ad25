/*
 * Finds the program's compiled-in resources by type and name, matching both without regard to case
 * in two steps: first the type's folder under kResourceRoot, then the file inside it.
 * ResourceStream opens the found resource on construction and releases it on destruction.
 * save_to_file reads the stream to its end into memory, then writes it in one go as a file private
 * to the user. Every failure becomes std::runtime_error.
 */
#include "resources.h"

#include <cerrno>
#include <stdexcept>

#include "whole_file.h"

namespace quorvel::platform {
namespace {

// The child of `folder` (a resource path ending in "/") whose name equals
// `name` without regard to case, with `folder` in front; empty when none.
std::string find_child(const std::string& folder, const std::string& name) {
    // A folder that does not exist gives a null list, and so an empty result.
    g_auto(GStrv) children = g_resources_enumerate_children(folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!children) return {};
    g_autofree gchar* wanted = g_utf8_casefold(name.c_str(), -1);
    for (gchar** c = children; *c; ++c) {
        // Folders are listed with a trailing "/"; compare without it.
        std::string child = *c;
        const bool is_folder = !child.empty() && child.back() == '/';
        if (is_folder) child.pop_back();
        g_autofree gchar* folded = g_utf8_casefold(child.c_str(), -1);
        // The match keeps its trailing "/", so callers can tell a folder from a file: type "Pages"
        // matching child "pages/" gives kResourceRoot + "pages/".
        if (g_strcmp0(folded, wanted) == 0) return folder + *c;
    }
    return {};
}

[[noreturn]] void cannot_create(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Cannot create file \"" + path + "\". " + reason);
}

}  // namespace

std::string find_resource(const std::string& name, const std::string& type) {
    const std::string folder = find_child(kResourceRoot, type);
    // The type must name a folder, and the name inside it must name a file.
    if (folder.empty() || folder.back() != '/') return {};
    const std::string file = find_child(folder, name);
    if (file.empty() || file.back() == '/') return {};
    return file;
}

ResourceStream::ResourceStream(const std::string& name, const std::string& type) {
    const std::string path = find_resource(name, type);
    // Both a missing path and a failed open leave stream_ null and reach the same throw.
    if (!path.empty()) stream_ = g_resources_open_stream(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!stream_) throw std::runtime_error("Resource " + name + " not found");
}

ResourceStream::~ResourceStream() { g_clear_object(&stream_); }

void ResourceStream::save_to_file(const std::string& path) {
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        gsize n = 0;
        g_autoptr(GError) error = nullptr;
        if (!g_input_stream_read_all(stream_, buffer, sizeof buffer, &n, nullptr, &error)) {
            cannot_create(path, error ? error->message : g_strerror(EIO));
        }
        bytes.append(buffer, n);
        // Only the last read comes back short. A stream of exactly 64 KiB takes one more read,
        // which returns 0.
        if (n < sizeof buffer) break;
    }
    // The program's own file, for this user alone.
    std::string why;
    if (!output::write_whole_file(path, bytes, why, output::Access::Private)) cannot_create(path, why);
}

}  // namespace quorvel::platform
