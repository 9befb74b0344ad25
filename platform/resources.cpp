#include "resources.h"

#include <fcntl.h>
#include <gio/gunixoutputstream.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvel::platform {
namespace {

// The child of `folder` (a resource path ending in "/") whose name equals
// `name` without regard to case, with `folder` in front; empty when none.
std::string find_child(const std::string& folder, const std::string& name) {
    g_auto(GStrv) children = g_resources_enumerate_children(folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!children) return {};
    g_autofree gchar* wanted = g_utf8_casefold(name.c_str(), -1);
    for (gchar** c = children; *c; ++c) {
        // Folders are listed with a trailing "/"; compare without it.
        std::string child = *c;
        const bool is_folder = !child.empty() && child.back() == '/';
        if (is_folder) child.pop_back();
        g_autofree gchar* folded = g_utf8_casefold(child.c_str(), -1);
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
    if (folder.empty() || folder.back() != '/') return {};
    const std::string file = find_child(folder, name);
    if (file.empty() || file.back() == '/') return {};
    return file;
}

ResourceStream::ResourceStream(const std::string& name, const std::string& type) {
    const std::string path = find_resource(name, type);
    if (!path.empty()) stream_ = g_resources_open_stream(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!stream_) throw std::runtime_error("Resource " + name + " not found");
}

ResourceStream::~ResourceStream() { g_clear_object(&stream_); }

void ResourceStream::save_to_file(const std::string& path) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    std::string tmpl = std::string(folder) + G_DIR_SEPARATOR_S ".temp.htm-XXXXXX";
    // A new file that only this user can read or write, made with O_EXCL.
    const int fd = g_mkstemp_full(tmpl.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) cannot_create(path, g_strerror(errno));

    g_autoptr(GOutputStream) out = g_unix_output_stream_new(fd, TRUE);
    g_autoptr(GError) error = nullptr;
    if (g_output_stream_splice(out, stream_, G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET, nullptr, &error) < 0) {
        // GIO words the system's reason itself; keep its words.
        const std::string reason = error ? error->message : g_strerror(EIO);
        g_unlink(tmpl.c_str());
        cannot_create(path, reason);
    }
    // rename() replaces whatever name stands at `path`, a link included,
    // without following it.
    if (g_rename(tmpl.c_str(), path.c_str()) != 0) {
        const std::string reason = g_strerror(errno);
        g_unlink(tmpl.c_str());
        cannot_create(path, reason);
    }
}

}  // namespace quorvel::platform
