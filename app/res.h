// Writing one of the program's own resources to a file.
#ifndef QUORVEL_APP_RES_H
#define QUORVEL_APP_RES_H

#include <string>

// Writes the resource with this name and type (matched without regard to
// case) to `file_name`, byte for byte, replacing what is there. Throws
// std::runtime_error "Resource NAME not found" when there is no such
// resource, and "Cannot create file "PATH". REASON" when the file cannot be
// written.
void ExtractResourceToFile(const std::string& name, const std::string& type, const std::string& file_name);

#endif
