// Where each image goes, and writing it so that no half image is ever seen:
// a temporary file beside the target, renamed over it once complete, and
// removed by the signal handlers when the run is stopped part way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The image path of `picture`: OUT itself (one picture and -o OUT naming no
// folder), OUT/<name>.png (-o naming a folder), or <picture>.png beside it
// (no -o).
std::string image_path(const std::string& picture, const std::string& output);

// Whether -o names an existing folder.
bool is_folder(const std::string& path);

// Whether `path` names the same file as any of `pictures` (so writing it
// would overwrite a picture).
bool is_one_of(const std::string& path, const std::vector<std::string>& pictures);

// Takes SIGINT, SIGTERM and SIGHUP away from every thread (call it before
// starting any) and gives them to a thread of their own, which removes the
// temporary files being written and then lets the signal end the process as
// it would have.
void remove_temporary_files_on_signals();

// Writes bytes as `path` through a temporary file in the same folder.
// False with a one-line problem (without the path) when it cannot.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& problem);
