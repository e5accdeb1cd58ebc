// Packs as a read-only volume: listings and entries read through the pack
// reader into memory, never onto the disk.
#include "console/pack_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/dos_error.h"
#include "console/folder_volume.h"
#include "console/letters.h"
#include "console/wildcard.h"

bool pack_identity::operator==(const pack_identity& other) const
{
    return path == other.path && device == other.device && inode == other.inode &&
           size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

namespace {

// False, with the system's reason recorded, when the path is no plain file.
bool identify(const std::string& path, pack_identity& identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        record_volume_problem(std::strerror(errno != 0 ? errno : ENOENT));
        return false;
    }
    identity = {path, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    return true;
}

// Names in a pack are told apart as DOS tells names: letter case ignored.
bool same_name(const std::string& name, size_t length, const std::string& other)
{
    return name.size() >= length && other.size() == length &&
           compare_ignoring_case(name.substr(0, length).c_str(), other.c_str()) == 0;
}

bool starts_with_folder(const std::string& name, const std::string& folder)
{
    return same_name(name, folder.size(), folder);
}

// A path through a pack: the pack file as the path spells it, and the name
// after it (empty for the pack itself, folders inside it ending in '/').
struct pack_path {
    std::string pack;
    std::string entry;
};

// Whether the path runs through a pack: the first of its leading parts that
// is a plain file with a pack's name.
bool split_pack_path(const std::string& path, pack_path& split)
{
    for (size_t end = path.find('/');; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        struct stat info;
        if (is_pack_name(volume::last_name(part)) && stat(part.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode)) {
            split.pack = part;
            size_t rest = end == std::string::npos ? path.size() : end + 1;
            // "x.zip//a" names the entry "a", as "dir//a" names "dir/a".
            rest = std::min(path.find_first_not_of('/', rest), path.size());
            split.entry = path.substr(rest);
            return true;
        }
        if (end == std::string::npos) return false;
    }
}

// An entry read into memory: its first and last bytes. Reading stops
// where nothing was kept (past the head of an entry too large to read to
// its end), as at its end.
class pack_file : public volume_file {
public:
    explicit pack_file(pack_entry_bytes bytes) : bytes_(std::move(bytes)) {}

    int32_t read_at(uint64_t place, uint8_t* into, uint16_t count) override
    {
        uint16_t copied = 0;
        while (copied < count && place < bytes_.size) {
            const std::vector<uint8_t>* from = nullptr;
            uint64_t start = 0;
            if (place < bytes_.head.size()) {
                from = &bytes_.head;
            } else if (bytes_.whole && place >= bytes_.size - bytes_.tail.size()) {
                from = &bytes_.tail;
                start = bytes_.size - bytes_.tail.size();
            } else {
                break;  // never read: the entry was too large to read to its end
            }
            auto offset = static_cast<size_t>(place - start);
            auto part =
                static_cast<uint16_t>(std::min<size_t>(count - copied, from->size() - offset));
            std::memcpy(into + copied, from->data() + offset, part);
            copied = static_cast<uint16_t>(copied + part);
            place += part;
        }
        return copied;
    }

    int64_t size() override { return static_cast<int64_t>(bytes_.size); }

private:
    pack_entry_bytes bytes_;
};

}  // namespace

bool pack_volume::holds(const std::string& path) const
{
    pack_path split;
    return split_pack_path(path, split);
}

bool pack_volume::written_on_the_disk(const std::string& path) const
{
    pack_path split;
    return split_pack_path(path, split) && split.entry.empty() && is_no_pack(split.pack);
}

const pack_listing* pack_volume::listing_of(const std::string& pack)
{
    pack_identity identity;
    if (!identify(pack, identity)) return nullptr;
    if (!(last_listing_.pack == identity)) {
        last_listing_ = {};
        last_listing_.pack = identity;
        last_listing_.readable =
            list_pack({pack, nullptr, 0}, last_listing_.listing, last_listing_.problem);
    }
    if (last_listing_.readable) return &last_listing_.listing;
    record_volume_problem(last_listing_.problem);
    return nullptr;
}

const pack_listing* pack_volume::files_of(const std::string& pack)
{
    const pack_listing* listing = listing_of(pack);
    if (listing == nullptr || !listing->entries.empty()) return listing;
    record_volume_problem("the pack holds no files");
    return nullptr;
}

volume_entry pack_volume::entry_at(const std::string& path)
{
    pack_path split;
    split_pack_path(path, split);
    std::string name = split.entry;
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty()) return volume_entry::folder;
    const pack_listing* listing = listing_of(split.pack);
    if (listing == nullptr) return volume_entry::failed;
    std::string folder = name + "/";
    for (const pack_entry& file : listing->entries) {
        if (same_name(file.name, file.name.size(), name) && split.entry.back() != '/')
            return volume_entry::file;
        if (starts_with_folder(file.name, folder)) return volume_entry::folder;
    }
    record_system_error(ENOENT);
    return volume_entry::nothing;
}

bool pack_volume::search(const std::string& folder, const std::string& pattern,
                         std::vector<std::string>& names)
{
    pack_path split;
    split_pack_path(folder, split);
    const pack_listing* listing = files_of(split.pack);
    if (listing == nullptr) return false;
    for (const pack_entry& file : listing->entries) {
        if (!starts_with_folder(file.name, split.entry)) continue;
        std::string below = file.name.substr(split.entry.size());
        std::string last = last_name(below);
        // Dot-files are hidden here as on the disk (a Mac's "._" companions).
        if (last[0] == '.' || !dos_wildcard_match(pattern.c_str(), last.c_str())) continue;
        names.push_back(below);
    }
    return true;
}

// The entry's bytes, as far as a picture reader keeps them. False with the
// failure recorded (file not found when there is no such entry).
bool pack_volume::read_entry(const std::string& pack, const std::string& entry,
                             pack_entry_bytes& bytes)
{
    pack_identity identity;
    if (!identify(pack, identity)) {
        record_system_error(ENOENT);
        return false;
    }
    const pack_listing* listing = listing_of(pack);
    if (listing == nullptr) return false;
    auto spelt = std::find_if(
        listing->entries.begin(), listing->entries.end(),
        [&](const pack_entry& file) { return same_name(file.name, file.name.size(), entry); });
    if (spelt == listing->entries.end()) {
        record_system_error(ENOENT);
        return false;
    }
    if (last_entry_.pack == identity && last_entry_.name == spelt->name) {
        bytes = last_entry_.bytes;
        return true;
    }
    std::string problem;
    if (!read_pack_entry({pack, nullptr, 0}, spelt->name, bytes, problem)) {
        record_volume_problem(problem);
        return false;
    }
    last_entry_ = {identity, spelt->name, bytes};
    return true;
}

std::unique_ptr<volume_file> pack_volume::open(const std::string& path)
{
    pack_path split;
    split_pack_path(path, split);
    if (split.entry.empty() || split.entry.back() == '/') {
        if (files_of(split.pack) != nullptr) record_not_plain_file();
        return nullptr;
    }
    pack_entry_bytes bytes;
    if (!read_entry(split.pack, split.entry, bytes)) return nullptr;
    // The pack is opened as any file of the folder is, so that the folder's
    // rules (plain files, links) hold for it even when its entry was kept
    // from before.
    bool created = false;
    int descriptor = open_real_file(split.pack.c_str(), O_RDONLY, &created);
    if (descriptor < 0) return nullptr;
    close(descriptor);
    return std::make_unique<pack_file>(std::move(bytes));
}

std::string pack_volume::shown_name(const std::string& path) const
{
    pack_path split;
    if (split_pack_path(path, split) && !split.entry.empty())
        return last_name(split.pack) + ":" + split.entry;
    return last_name(path);
}
