// A volume: what the DOS file services read files from, as a DOS drive
// is to its kernel. The real machine's folder is one (folder_volume.h),
// packs are another (pack_volume.h), a memory volume a third
// (memory_volume.h); volume_table.h says which one holds a path. Every
// volume is only read: the services write to the real folder alone.
// Console-internal: the program sees files and handles, never a volume.
//
// A volume is handed whole paths as the program spells them, and tells
// its own from them. Each failure is recorded where it happens
// (dos_error.h), so that the extended error says why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file open on a volume. The DOS services keep the file pointer; a file
// is read at a place.
class volume_file {
public:
    virtual ~volume_file() = default;
    // Up to `count` bytes from byte `place` on into `into`: the count read,
    // fewer only where the file ends, or VOLUME_READ_FAILED when they could
    // not be read.
    virtual int32_t read_at(uint64_t place, uint8_t* into, uint16_t count) = 0;
    // The bytes the file holds, or -1 when that cannot be told.
    virtual int64_t size() = 0;
};
constexpr int32_t VOLUME_READ_FAILED = -1;

// What stands at a path on a volume.
enum class volume_entry { nothing, file, folder, failed };

class volume {
public:
    virtual ~volume() = default;
    // Whether the path is on this volume.
    virtual bool holds(const std::string& path) const = 0;
    virtual volume_entry entry_at(const std::string& path) = 0;
    // The plain files of `folder` (empty, or ending in '/') whose names
    // match the DOS pattern, in name order, as names within the folder.
    // False when the folder is there and cannot be read; a folder that is
    // not there holds no names.
    virtual bool search(const std::string& folder, const std::string& pattern,
                        std::vector<std::string>& names) = 0;
    // Null when the file cannot be opened for reading.
    virtual std::unique_ptr<volume_file> open(const std::string& path) = 0;
    // How the user knows the file: its bare name, unless the volume says
    // more ("pack.zip:NAME").
    virtual std::string shown_name(const std::string& path) const { return last_name(path); }
    // What a writer is told here.
    virtual std::string read_only_reason() const { return "a read-only volume"; }
    // Whether a writer changes the path on the real disk all the same: a
    // file the volume's rule takes for its own by name, which holds
    // something else.
    virtual bool written_on_the_disk(const std::string&) const { return false; }

    // The part of a path after its last '/'.
    static std::string last_name(const std::string& path)
    {
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
};
