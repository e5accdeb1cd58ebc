// Packs made at test time with libarchive's own writer, so that no archive
// is kept in the project.
#pragma once

#include <string>
#include <vector>

struct pack_member {
    std::string name;
    std::string bytes;
    bool folder = false;  // a folder entry (bytes unused)
};

// Writes `members` in that order as a pack of the kind the path's ending
// names: .zip, .7z, .tar, .tar.gz, .tar.bz2, .tar.xz, .tar.zst, .iso, .cpio.
// `zip_options` go to the zip writer: "compression=store", or
// "encryption=zipcrypt" (every member then needs the password "secret"). Fails the
// test (and returns false) when the writer refuses.
bool write_pack(const std::string& path, const std::vector<pack_member>& members,
                const std::string& zip_options = "");
