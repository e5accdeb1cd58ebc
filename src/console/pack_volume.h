// The second volume under the DOS file services: packs, read as folders of
// their plain files. Console-internal; dos.cpp asks it about any path that
// runs through a pack, and the program never sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packs/pack_reader.h"

// A path through a pack: the pack file as the path spells it, and the name
// after it (empty for the pack itself, folders inside it ending in '/').
struct pack_path {
    std::string pack;
    std::string entry;
};

// Whether the path runs through a pack: the first of its leading parts that
// is a plain file with a pack's name. Only a part named like a pack is ever
// looked at on the disk.
bool split_pack_path(const std::string& path, pack_path& split);

// The plain files of a pack (the last one listed is kept, so that a walk
// reads its pack once). False with the problem when it cannot be read.
bool pack_listing_of(const std::string& pack, const pack_listing** listing, std::string& problem);

// What stands at a path in a pack: a file, a folder (the pack itself or a
// folder inside it), or nothing.
enum class pack_name_kind { nothing, file, folder };
pack_name_kind pack_name_is(const pack_listing& listing, const std::string& entry);

// The names of the pack's files below `folder` (its own name ending in '/',
// or empty for the whole pack), relative to it, whose last part matches the
// DOS pattern; files in folders below it included, in name order.
std::vector<std::string> pack_search(const pack_listing& listing, const std::string& folder,
                                     const char* pattern);

// The entry's bytes, as far as a picture reader keeps them. The last entry
// read is kept, so that opening it again right away reads nothing. False
// with the problem (`missing` when there is no such entry).
bool read_pack_file(const pack_path& path, pack_entry_bytes& bytes, std::string& problem,
                    bool& missing);

// Copies up to `count` bytes from `position` of an entry read into memory;
// stops where nothing was kept (past the head of an entry too large to read
// to its end). The number copied.
size_t copy_pack_bytes(const pack_entry_bytes& bytes, uint64_t position, uint8_t* into,
                       size_t count);

// How the user knows a file: its bare name, or "pack.zip:NAME" for a file in
// a pack.
std::string shown_file_name(const std::string& path);

void reset_pack_volume();
