// Where each image goes, and writing it so that no half image is ever seen:
// a temporary file beside the target, renamed over it once complete, and
// removed when the run is stopped part way, by any signal but SIGKILL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The image path of `picture`: OUT itself (one picture and -o OUT naming no
// folder), OUT/<name>.png (-o naming a folder), or <picture>.png beside it
// (no -o).
std::string image_path(const std::string& picture, const std::string& output);

// The image path of the file `entry` of `pack`: in OUT (-o, a folder), or
// in the folder "<pack>.png" beside the pack, never inside it. The entry's
// folders are joined by '_', nothing of its name can reach outside the
// folder, and it is spelt as the status panel spells a name (a character
// the code page lacks, U+202E or U+2028 among them, and a byte that is not
// UTF-8 become '?').
std::string pack_image_path(const std::string& pack, const std::string& entry,
                            const std::string& output);
// The folder beside a pack that takes its images when no -o is given.
std::string pack_image_folder(const std::string& pack);
// Makes that folder when it is missing: false with a one-line problem.
bool make_image_folder(const std::string& folder, std::string& problem);

// Whether -o names an existing folder (a link to one only when it is the
// user's own).
bool is_folder(const std::string& path);

// What is said of a link another user made (files/links.h): as for
// bc3.cfg and -A, one planted in a folder others may write cannot send an
// image of the superuser's anywhere.
extern const char FOREIGN_LINK[];

// Whether `path` names the same file as any of `pictures` (so writing it
// would overwrite a picture).
bool is_one_of(const std::string& path, const std::vector<std::string>& pictures);

// Takes every signal that would end the process away from every thread
// (call it before starting any) and gives them to a thread of their own,
// which removes the temporary files being written and then lets the signal
// end the process as it would have. SIGXFSZ is ignored, so that a file-size
// limit fails a write as a full disk does. False when no thread could be
// made: the signals then wait for end_if_signalled().
bool remove_temporary_files_on_signals();

// Ends the process as a signal that came meanwhile would have (its
// temporary files removed first); returns at once when none came.
void end_if_signalled();

// Writes bytes as `path` through a temporary file in the same folder (its
// name never longer than the image's own where that is long). A link of the
// user's own is written through; anything else but a plain file or a new
// name is refused, and so is the file of the export's own standard input,
// output or error, and a path through another user's link. With
// `existing` keep_existing, a file there already is never replaced, even
// one that comes while the image is written. False with a one-line problem
// (without the path) when it cannot.
enum class existing_file { replace, keep };
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& problem, existing_file existing = existing_file::replace);
