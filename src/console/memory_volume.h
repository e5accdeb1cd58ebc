// A volume of named byte strings held in memory, standing at a folder of
// the real one as DOS's JOIN puts a drive there: "art/x.ans" is the file
// "x.ans" of a memory volume at "art". Its files lie side by side, no
// folders among them. A file may have a bad byte, which fails every read
// that takes it in, as a disk's bad sector does: the means to show what a
// read error does.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/volume.h"

class memory_volume : public volume {
public:
    static constexpr uint64_t NO_BAD_BYTE = UINT64_MAX;

    explicit memory_volume(std::string folder) : folder_(std::move(folder)) {}
    // A read that takes in byte `bad_byte` fails, with an input/output error.
    void add_file(const std::string& name, std::string bytes, uint64_t bad_byte = NO_BAD_BYTE);

    bool holds(const std::string& path) const override;
    volume_entry entry_at(const std::string& path) override;
    bool search(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names) override;
    std::unique_ptr<volume_file> open(const std::string& path) override;

    struct stored_file {
        std::string bytes;
        uint64_t bad_byte = NO_BAD_BYTE;
    };

private:
    // The name of a path within the volume, letter case as it was added;
    // empty for the volume's own folder, and for no file of it.
    std::string name_in(const std::string& path) const;
    std::string folder_;
    std::map<std::string, stored_file> files_;  // in name order
};
