// Which volume holds a path, as the DOS kernel's table of drives says which
// drive a file is on. Console-internal. Asked in this order: the volumes
// mounted at folders, the last mounted first; the pack volume, for a path
// that runs through a pack; the real folder, which holds every other path.
// A new kind of volume implements console/volume.h and is mounted here.
#pragma once

#include <string>

#include "console/volume.h"

volume& volume_holding(const std::string& path);
// Whether the path is on the real folder, the one volume a file is written to.
bool on_real_folder(const std::string& path);

// A volume that stands at a folder of its own (memory_volume.h), until it
// is unmounted or the DOS is reset. The caller keeps it alive meanwhile.
void mount_volume(volume* mounted);
void unmount_volume(volume* mounted);

// Unmounts every volume mounted, and forgets what the pack volume and the
// real folder kept of what they read.
void reset_volumes();
