// The program's own resources, compiled into it: the tool page, the windows'
// descriptions, their style and the icons.
#ifndef QUORVEL_PLATFORM_RESOURCES_H
#define QUORVEL_PLATFORM_RESOURCES_H

#include <gio/gio.h>

#include <string>

namespace quorvel::platform {

// Where the program's resources live in the resource tree (the path made
// from the application id, ending in "/"). A resource of a given type and
// name is at kResourceRoot + TYPE + "/" + NAME.
inline constexpr const char* kResourceRoot = QUORVEL_RESOURCE_PATH;

// The resource path of the resource with this name and type, types and names
// matched without regard to case; empty when there is none.
std::string find_resource(const std::string& name, const std::string& type);

// A read-only stream over one of the program's resources, released when the
// object goes.
class ResourceStream {
public:
    // Opens the resource; throws std::runtime_error "Resource NAME not found"
    // when there is none.
    ResourceStream(const std::string& name, const std::string& type);
    ~ResourceStream();
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;

    // Writes the rest of the stream to a file, replacing what is there.
    // Throws std::runtime_error "Cannot create file "PATH". REASON" when it
    // cannot. The file is written whole (see output/whole_file.h), readable
    // by this user alone: under a new private name in the same folder, then
    // renamed over `path`, so a link or a file someone else planted at
    // `path` is replaced, never followed or written into.
    void save_to_file(const std::string& path);

private:
    GInputStream* stream_ = nullptr;
};

}  // namespace quorvel::platform

#endif
