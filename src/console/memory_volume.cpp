/*
 * Serves a set of in-memory files under one folder of the real path space. holds decides by folder
 * prefix, and name_in maps a path to a stored name while ignoring letter case. entry_at, search
 * and open all answer from that map. Each open copies the stored file into a memory_file, whose
 * reads fail with EIO when they cover the file's bad byte.
 */
#include "console/memory_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/dos_error.h"
#include "console/letters.h"
#include "console/wildcard.h"

namespace {

class memory_file : public volume_file {
public:
    explicit memory_file(memory_volume::stored_file file) : file_(std::move(file)) {}

    int32_t read_at(uint64_t place, uint8_t* into, uint16_t count) override
    {
        const uint64_t size = file_.bytes.size();
        const uint64_t end = std::min<uint64_t>(place + count, size);
        // Only bytes the read would return count: reading 4 bytes at 8 of a 20-byte file with bad
        // byte 10 fails, while a read clipped at the file's end never reaches a bad byte beyond
        // it.
        if (place <= file_.bad_byte && file_.bad_byte < end) {
            record_system_error(EIO);
            return VOLUME_READ_FAILED;
        }
        if (place >= end) return 0;
        std::memcpy(into, file_.bytes.data() + place, static_cast<size_t>(end - place));
        return static_cast<int32_t>(end - place);
    }

    int64_t size() override { return static_cast<int64_t>(file_.bytes.size()); }

private:
    memory_volume::stored_file file_;
};

}  // namespace

void memory_volume::add_file(const std::string& name, std::string bytes, uint64_t bad_byte)
{
    files_[name] = {std::move(bytes), bad_byte};
}

bool memory_volume::holds(const std::string& path) const
{
    // The prefix must end at a '/' or at the path's end, so "art" holds "art/x" but not "artwork";
    // this comparison keeps letter case.
    return path.compare(0, folder_.size(), folder_) == 0 &&
           (path.size() == folder_.size() || path[folder_.size()] == '/');
}

std::string memory_volume::name_in(const std::string& path) const
{
    // When nothing follows the folder's slashes, the search gives npos, which is clamped to the
    // path's end and leaves an empty name.
    std::string name =
        path.substr(std::min(path.find_first_not_of('/', folder_.size()), path.size()));
    for (const auto& file : files_) {
        if (compare_ignoring_case(file.first.c_str(), name.c_str()) == 0) return file.first;
    }
    return {};
}

volume_entry memory_volume::entry_at(const std::string& path)
{
    if (path.find_first_not_of('/', folder_.size()) == std::string::npos)
        return volume_entry::folder;
    if (!name_in(path).empty()) return volume_entry::file;
    record_system_error(ENOENT);
    return volume_entry::nothing;
}

bool memory_volume::search(const std::string& folder, const std::string& pattern,
                           std::vector<std::string>& names)
{
    // Only the volume's own folder holds files.
    if (folder.find_first_not_of('/', folder_.size()) != std::string::npos) return true;
    for (const auto& file : files_) {
        if (dos_wildcard_match(pattern.c_str(), file.first.c_str())) names.push_back(file.first);
    }
    return true;
}

std::unique_ptr<volume_file> memory_volume::open(const std::string& path)
{
    std::string name = name_in(path);
    // The stored file is copied into the open file, so adding a file under the same name later
    // leaves that open file as it was.
    if (!name.empty()) return std::make_unique<memory_file>(files_.at(name));
    record_system_error(ENOENT);
    return nullptr;
}
