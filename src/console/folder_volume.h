// The real machine's folders as a volume: plain files only, read through
// the one rule of which links are followed (files/links.h).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/volume.h"

// A folder's names, read through once and kept, so that a walk that
// searches one folder many times (a thousand names spelt out, none there as
// spelt) reads it once and not once a name. Kept as long as the folder is
// the same folder, unchanged since it was read.
struct folder_listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    // The system's clock just before the names were read, in the coarse
    // ticks the file system stamps changes with.
    timespec read_at = {};
    std::vector<std::string> names;  // in name order; dot-files left out
    std::unordered_map<std::string, std::vector<std::string>> by_letter_case;
};

class folder_volume : public volume {
public:
    bool holds(const std::string&) const override { return true; }
    // A link stands there even when it leads nowhere, as a file; one that
    // leads to a folder is that folder.
    volume_entry entry_at(const std::string& path) override;
    // A name without wildcards is looked up, not searched for among every
    // name in its folder; only when it is not there as spelt does the search
    // look for it in another letter case. A folder is read through once
    // while it stays unchanged, however many searches look in it.
    bool search(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names) override;
    std::unique_ptr<volume_file> open(const std::string& path) override;

private:
    const folder_listing* listing_of(const std::string& folder);
    std::unordered_map<std::string, folder_listing> listings_;
};

// The one way a file of the real folder is opened, for reading here and for
// writing by the buffered files: without blocking, so a FIFO or a device
// cannot hang the program; a file is only ever created where nothing
// stands (so never through a dangling link), and `created` says whether it
// was; only plain files are read (a device could keep a read waiting for
// ever), while character devices may be written (a full disk is tested with
// /dev/full). A descriptor, or -1 with the failure recorded.
int open_real_file(const char* path, int flags, bool* created);
