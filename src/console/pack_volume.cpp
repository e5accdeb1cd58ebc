// Packs as a read-only volume: listings and entries read through the pack
// reader into memory, never onto the disk.
#include "console/pack_volume.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/dos.h"

namespace {

// Which file a listing or an entry came from: the same path may name a new
// pack by the time it is asked for again.
struct pack_identity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const pack_identity& other) const
    {
        return path == other.path && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

bool identify(const std::string& path, pack_identity& identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    identity = {path, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    return true;
}

struct kept_listing {
    pack_identity pack;
    bool readable = false;
    std::string problem;
    pack_listing listing;
};
kept_listing last_listing;

struct kept_entry {
    pack_identity pack;
    std::string name;
    pack_entry_bytes bytes;
};
kept_entry last_entry;

const char* last_part(const std::string& path)
{
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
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

}  // namespace

bool split_pack_path(const std::string& path, pack_path& split)
{
    for (size_t end = path.find('/'); ; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        struct stat info;
        if (is_pack_name(last_part(part)) && stat(part.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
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

bool pack_listing_of(const std::string& pack, const pack_listing** listing, std::string& problem)
{
    pack_identity identity;
    if (!identify(pack, identity)) {
        problem = std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    if (!(last_listing.pack == identity)) {
        last_listing = {};
        last_listing.pack = identity;
        last_listing.readable = list_pack({pack, nullptr, 0}, last_listing.listing, last_listing.problem);
    }
    problem = last_listing.problem;
    *listing = &last_listing.listing;
    return last_listing.readable;
}

pack_name_kind pack_name_is(const pack_listing& listing, const std::string& entry)
{
    std::string name = entry;
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty()) return pack_name_kind::folder;
    std::string folder = name + "/";
    for (const pack_entry& file : listing.entries) {
        if (same_name(file.name, file.name.size(), name) && entry.back() != '/')
            return pack_name_kind::file;
        if (starts_with_folder(file.name, folder)) return pack_name_kind::folder;
    }
    return pack_name_kind::nothing;
}

std::vector<std::string> pack_search(const pack_listing& listing, const std::string& folder,
                                     const char* pattern)
{
    std::vector<std::string> names;
    for (const pack_entry& file : listing.entries) {
        if (!starts_with_folder(file.name, folder)) continue;
        std::string below = file.name.substr(folder.size());
        const char* last = last_part(below);
        // Dot-files are hidden here as on the disk (a Mac's "._" companions).
        if (last[0] == '.' || !dos_wildcard_match(pattern, last)) continue;
        names.push_back(below);
    }
    return names;
}

bool read_pack_file(const pack_path& path, pack_entry_bytes& bytes, std::string& problem,
                    bool& missing)
{
    missing = false;
    pack_identity identity;
    if (!identify(path.pack, identity)) {
        problem = std::strerror(errno != 0 ? errno : ENOENT);
        missing = true;
        return false;
    }
    const pack_listing* listing = nullptr;
    if (!pack_listing_of(path.pack, &listing, problem)) return false;
    auto spelt = std::find_if(listing->entries.begin(), listing->entries.end(), [&](const pack_entry& file) {
        return same_name(file.name, file.name.size(), path.entry);
    });
    if (spelt == listing->entries.end()) {
        missing = true;
        return false;
    }
    if (last_entry.pack == identity && last_entry.name == spelt->name) {
        bytes = last_entry.bytes;
        return true;
    }
    if (!read_pack_entry({path.pack, nullptr, 0}, spelt->name, bytes, problem)) return false;
    last_entry = {identity, spelt->name, bytes};
    return true;
}

size_t copy_pack_bytes(const pack_entry_bytes& bytes, uint64_t position, uint8_t* into, size_t count)
{
    size_t copied = 0;
    while (copied < count && position < bytes.size) {
        const std::vector<uint8_t>* from = nullptr;
        uint64_t start = 0;
        if (position < bytes.head.size()) {
            from = &bytes.head;
        } else if (bytes.whole && position >= bytes.size - bytes.tail.size()) {
            from = &bytes.tail;
            start = bytes.size - bytes.tail.size();
        } else {
            break;  // never read: the entry was too large to read to its end
        }
        auto offset = static_cast<size_t>(position - start);
        size_t part = std::min(count - copied, from->size() - offset);
        std::memcpy(into + copied, from->data() + offset, part);
        copied += part;
        position += part;
    }
    return copied;
}

std::string shown_file_name(const std::string& path)
{
    pack_path split;
    if (split_pack_path(path, split) && !split.entry.empty())
        return std::string(last_part(split.pack)) + ":" + split.entry;
    return last_part(path);
}

void reset_pack_volume()
{
    last_listing = {};
    last_entry = {};
}
