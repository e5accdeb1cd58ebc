// The real folder: the directory search over kept listings, and files read
// through their descriptors.
#include "console/folder_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/dos_error.h"
#include "console/host.h"
#include "console/letters.h"
#include "console/wildcard.h"
#include "files/links.h"

// ----------------------------------------------------------- opening a file

namespace {

int failed_open(int system_error)
{
    record_system_error(system_error);
    return -1;
}

// The open itself, the links' rule kept.
int open_entry(const char* path, int flags, bool* created)
{
    constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the user's umask
    int own_flags = flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    *created = false;
    if (flags & O_CREAT) {
        int handle = open(path, own_flags | O_EXCL, NEW_FILE_MODE);
        *created = handle >= 0;
        if (handle >= 0) return handle;
        if (errno != EEXIST) return failed_open(errno);
    }
    int handle = open(path, own_flags & ~O_CREAT);
    if (handle >= 0) return handle;
    if (errno != ELOOP) return failed_open(errno);
    // A link another user made is refused as such (files/links.h); any
    // other loop of links is the system's failure.
    if (is_foreign_link(path)) {
        record_foreign_link();
        return -1;
    }
    handle = open(path, (flags & ~O_CREAT) | O_NONBLOCK | O_CLOEXEC);
    return handle >= 0 ? handle : failed_open(errno);
}

}  // namespace

// Opened without blocking, then switched back to blocking reads and writes.
// Directories, FIFOs and sockets are refused.
int open_real_file(const char* path, int flags, bool* created)
{
    int handle = open_entry(path, flags, created);
    if (handle < 0) return -1;
    struct stat info;
    bool reading = (flags & O_ACCMODE) == O_RDONLY;
    if (fstat(handle, &info) != 0 ||
        !(S_ISREG(info.st_mode) || (S_ISCHR(info.st_mode) && !reading))) {
        record_not_plain_file();
        close(handle);
        return -1;
    }
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

// ------------------------------------------------------------- a file read

namespace {

class folder_file : public volume_file {
public:
    explicit folder_file(int descriptor) : descriptor_(descriptor) {}
    ~folder_file() override { close(descriptor_); }
    folder_file(const folder_file&) = delete;
    folder_file& operator=(const folder_file&) = delete;

    // A failure part way loses what came before it: the read as a whole
    // failed, as on DOS.
    int32_t read_at(uint64_t place, uint8_t* into, uint16_t count) override
    {
        uint16_t total = 0;
        while (total < count) {
            ssize_t got =
                pread(descriptor_, into + total, count - total, static_cast<off_t>(place + total));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                record_system_error(errno);
                return VOLUME_READ_FAILED;
            }
            if (got == 0) break;
            total = static_cast<uint16_t>(total + got);
        }
        return total;
    }

    int64_t size() override
    {
        struct stat info;
        if (fstat(descriptor_, &info) == 0) return info.st_size;
        record_system_error(errno);
        return -1;
    }

private:
    int descriptor_;
};

}  // namespace

std::unique_ptr<volume_file> folder_volume::open(const std::string& path)
{
    bool created = false;
    int descriptor = open_real_file(path.c_str(), O_RDONLY, &created);
    if (descriptor < 0) return nullptr;
    return std::make_unique<folder_file>(descriptor);
}

volume_entry folder_volume::entry_at(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        record_system_error(errno);
        return errno == ENOENT ? volume_entry::nothing : volume_entry::failed;
    }
    struct stat target;
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &target) == 0) info = target;
    return S_ISDIR(info.st_mode) ? volume_entry::folder : volume_entry::file;
}

// ---------------------------------------------------------------- searching

namespace {

bool is_plain_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The key two names share when they differ only in letter case, as the
// search compares them.
std::string letter_case_key(const std::string& name)
{
    std::string key = name;
    for (char& c : key) c = static_cast<char>(upper_case(static_cast<unsigned char>(c)));
    return key;
}

bool earlier(const timespec& first, const timespec& second)
{
    return first.tv_sec < second.tv_sec ||
           (first.tv_sec == second.tv_sec && first.tv_nsec < second.tv_nsec);
}

bool same_time(const timespec& first, const timespec& second)
{
    return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

std::string folder_name(const std::string& folder) { return folder.empty() ? "." : folder; }

// The same folder, not changed since it was read. A change stamped with the
// very tick the reading began in may have come after it, unseen: such a
// listing is read again.
bool listing_holds(const folder_listing& listing, const struct stat& folder)
{
    return listing.device == folder.st_dev && listing.inode == folder.st_ino &&
           same_time(listing.modified, folder.st_mtim) && earlier(folder.st_mtim, listing.read_at);
}

// Reads the folder's names into `listing`; the system's error number, or 0.
int read_folder(const std::string& folder, folder_listing* listing)
{
    clock_gettime(CLOCK_REALTIME_COARSE, &listing->read_at);
    DIR* names = opendir(folder_name(folder).c_str());
    if (names == nullptr) return errno;
    struct stat info;
    if (fstat(dirfd(names), &info) == 0) {
        listing->device = info.st_dev;
        listing->inode = info.st_ino;
        listing->modified = info.st_mtim;
    }
    while (const dirent* entry = readdir(names)) {
        current_host().check_break();
        // Dot-files are the hidden files of this system.
        if (entry->d_name[0] != '.') listing->names.emplace_back(entry->d_name);
    }
    closedir(names);
    // Name order, so the same walk always comes out the same.
    std::sort(listing->names.begin(), listing->names.end());
    for (const std::string& name : listing->names)
        listing->by_letter_case[letter_case_key(name)].push_back(name);
    return 0;
}

}  // namespace

// The folder's listing, read when it has not been or the folder changed
// since; null when the folder cannot be read (the failure recorded).
const folder_listing* folder_volume::listing_of(const std::string& folder)
{
    struct stat info;
    auto kept = listings_.find(folder);
    if (kept != listings_.end() && stat(folder_name(folder).c_str(), &info) == 0 &&
        listing_holds(kept->second, info))
        return &kept->second;
    folder_listing listing;
    int system_error = read_folder(folder, &listing);
    if (system_error != 0) {
        record_system_error(system_error);
        return nullptr;
    }
    folder_listing& stored = listings_[folder];
    stored = std::move(listing);
    return &stored;
}

namespace {

// The names of a listing that match the pattern, plain files only.
void gather_matches(const folder_listing& listing, const std::string& folder,
                    const std::string& pattern, std::vector<std::string>& names)
{
    auto add_if_plain = [&](const std::string& name) {
        if (is_plain_file(folder + name)) names.push_back(name);
    };
    if (!has_wildcards(pattern)) {
        auto same = listing.by_letter_case.find(letter_case_key(pattern));
        if (same != listing.by_letter_case.end())
            for (const std::string& name : same->second) add_if_plain(name);
        return;
    }
    for (const std::string& name : listing.names) {
        current_host().check_break();
        if (dos_wildcard_match(pattern.c_str(), name.c_str())) add_if_plain(name);
    }
}

}  // namespace

bool folder_volume::search(const std::string& folder, const std::string& pattern,
                           std::vector<std::string>& names)
{
    bool literal = !has_wildcards(pattern) && !pattern.empty() && pattern[0] != '.';
    struct stat info;
    if (literal && stat((folder + pattern).c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) names.push_back(pattern);
        return true;
    }
    const folder_listing* listing = listing_of(folder);
    if (listing == nullptr) {
        // Only a folder that is not there holds no match; one that is there
        // and cannot be read is a failure of its own.
        return last_system_error() == ENOENT || last_system_error() == ENOTDIR;
    }
    gather_matches(*listing, folder, pattern, names);
    return true;
}
