// Packs as a volume: each pack (a zip, a 7z and the like, known by its
// name) is a folder of its plain files, read through the pack reader into
// memory, never onto the disk. A path runs through a pack when one of its
// leading parts is a plain file with a pack's name ("art.zip/sub/x.ans");
// only a part named like a pack is ever looked at on the disk. In a pack
// the pattern of a search is matched against each file's own name, and
// files in its folders count; a file opens as far as a picture reader
// keeps its bytes (its first and last ones).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "console/volume.h"
#include "packs/pack_reader.h"

// Which file a listing or an entry came from: the same path may name a new
// pack by the time it is asked for again.
struct pack_identity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const pack_identity& other) const;
};

class pack_volume : public volume {
public:
    bool holds(const std::string& path) const override;
    // The pack itself and a folder inside it are folders.
    volume_entry entry_at(const std::string& path) override;
    // A pack that cannot be read, or holds no files, fails the search.
    bool search(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names) override;
    // A pack opened as a file is a folder, unless it cannot be read or
    // holds nothing, which is then the reason.
    std::unique_ptr<volume_file> open(const std::string& path) override;
    // "pack.zip:NAME" for a file in a pack.
    std::string shown_name(const std::string& path) const override;
    std::string read_only_reason() const override { return "a pack is read-only"; }
    // A file named as a pack that holds no pack (a text named "fake.zip"):
    // what it holds decides, not its name.
    bool written_on_the_disk(const std::string& path) const override;

private:
    // The last listing read is kept, so that a walk reads its pack once;
    // the last entry read too, so that opening it again right away reads
    // nothing.
    struct kept_listing {
        pack_identity pack;
        bool readable = false;
        std::string problem;
        pack_listing listing;
    };
    struct kept_entry {
        pack_identity pack;
        std::string name;
        pack_entry_bytes bytes;
    };
    // Null, with the problem recorded, when the pack cannot be read; and
    // for files_of also when it holds no files.
    const pack_listing* listing_of(const std::string& pack);
    const pack_listing* files_of(const std::string& pack);
    bool read_entry(const std::string& pack, const std::string& entry, pack_entry_bytes& bytes);
    kept_listing last_listing_;
    kept_entry last_entry_;
};
