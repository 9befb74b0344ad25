/*
 * Opens the resource by name and type as a stream and saves it whole to the file.
 */
#include "res.h"

#include "resources.h"

void ExtractResourceToFile(const std::string& name, const std::string& type, const std::string& file_name) {
    quorvel::platform::ResourceStream stream(name, type);
    stream.save_to_file(file_name);
}
