// DOS services on a POSIX system: far memory of fixed size, the directory
// search with DOS wildcards, handle files and buffered files.
#include "console/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "console/host.h"
#include "console/pack_volume.h"
#include "files/links.h"
#include "packs/pack_reader.h"

// ---------------------------------------------------------------- far memory

namespace {

uint32_t heap_capacity = FAR_HEAP_BYTES;
uint32_t heap_used = 0;
std::unordered_map<uint8_t*, uint32_t> heap_blocks;

void release_all_blocks()
{
    for (auto& block : heap_blocks) delete[] block.first;
    heap_blocks.clear();
    heap_used = 0;
}

}  // namespace

uint8_t* far_reserve(uint32_t bytes)
{
    if (bytes > heap_capacity - heap_used) return nullptr;
    // Zeroed so that nothing of an earlier run can show through.
    // A real machine short of memory says so through the null, as DOS does;
    // it must not end the program.
    uint8_t* block = new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]();
    if (block == nullptr) return nullptr;
    heap_blocks[block] = bytes;
    heap_used += bytes;
    return block;
}

void far_release(uint8_t* block)
{
    auto found = heap_blocks.find(block);
    if (found == heap_blocks.end()) return;
    heap_used -= found->second;
    heap_blocks.erase(found);
    delete[] block;
}

uint32_t far_free_bytes() { return heap_capacity - heap_used; }

void far_copy(void* destination, const void* source, size_t bytes)
{
    std::memmove(destination, source, bytes);
}

void far_fill(void* destination, uint8_t value, size_t bytes)
{
    std::memset(destination, value, bytes);
}

void set_far_heap_capacity(uint32_t bytes) { heap_capacity = std::max(bytes, heap_used); }

// ------------------------------------------------------------ extended error

namespace {

// The program's own refusals: no system call failed, so they have no error
// number of their own.
enum class refusal { none, not_plain_file, foreign_link, read_only_pack, unreadable_pack };

// Why the last failing service failed. Kept at the failure itself, since
// the clean-up after it (a close, an unlink) may change errno.
struct service_failure {
    int system_error = 0;
    refusal refused = refusal::none;
    std::string pack_problem;  // what the pack reader said, for unreadable_pack
};
service_failure last_failure;

void record_system_error(int system_error) { last_failure = {system_error, refusal::none, {}}; }

void record_refusal(refusal why) { last_failure = {0, why, {}}; }

void record_pack_problem(const std::string& problem)
{
    last_failure = {0, refusal::unreadable_pack, problem};
}

// Whether the path is a pack or runs through one: a writer is refused there
// as a write-protected disk refuses it, since a pack is only ever read.
bool refused_as_pack(const char* path)
{
    pack_path split;
    if (!split_pack_path(path, split)) return false;
    // The file itself is changed only when it holds no pack: what it is
    // decides, not its name.
    if (split.entry.empty() && is_no_pack(split.pack)) return false;
    record_refusal(refusal::read_only_pack);
    return true;
}

// Whether a folder on the way to a file opened for writing is a link another
// user made (files/links.h): the write would land wherever that user chose.
// The last name is looked at when the file is opened.
bool refused_on_the_way(const char* path)
{
    if (foreign_link_on_the_way(path).empty()) return false;
    record_refusal(refusal::foreign_link);
    return true;
}

// Whether the last failure was the permission bits' doing, which a narrower
// way of opening may get past.
bool denied_by_permissions()
{
    return last_failure.refused == refusal::none && last_failure.system_error == EACCES;
}

}  // namespace

int dos_extended_error()
{
    if (last_failure.refused == refusal::read_only_pack) return DOS_ERROR_WRITE_PROTECTED;
    if (last_failure.refused != refusal::none) return DOS_ERROR_ACCESS_DENIED;
    switch (last_failure.system_error) {
    case 0: return DOS_ERROR_NONE;
    case ENOENT: return DOS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM: return DOS_ERROR_ACCESS_DENIED;
    case ENOMEM: return DOS_ERROR_NOT_ENOUGH_MEMORY;
    default: return DOS_ERROR_GENERAL_FAILURE;
    }
}

std::string dos_file_name(const char* path) { return shown_file_name(path); }

std::string dos_error_reason()
{
    switch (last_failure.refused) {
    case refusal::not_plain_file: return "not a plain file";
    case refusal::foreign_link: return "a link made by another user";
    case refusal::read_only_pack: return "a pack is read-only";
    case refusal::unreadable_pack: return last_failure.pack_problem;
    case refusal::none: break;
    }
    return std::strerror(last_failure.system_error);
}

// ---------------------------------------------------------- directory search

namespace {

bool same_letter(char pattern, char name)
{
    return upper_case(static_cast<unsigned char>(pattern)) ==
           upper_case(static_cast<unsigned char>(name));
}

// Glob matching with one remembered star: linear in practice, no recursion.
bool glob_match(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || same_letter(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool is_plain_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A pack met in a folder stands for its files, "pack.zip/NAME" each, read
// when the search comes to it. One that holds none it can show, or cannot
// be read, stays a match of its own: opening it then says why.
void open_pack_match(find_result* result)
{
    const std::string& name = result->matches[result->next];
    if (result->in_pack || !is_pack_name(name)) return;
    const pack_listing* listing = nullptr;
    std::string problem;
    if (!pack_listing_of(result->directory + name, &listing, problem)) return;
    std::vector<std::string> files = pack_search(*listing, "", "*");
    if (files.empty()) return;
    for (std::string& file : files) file.insert(0, name + "/");
    auto at = result->matches.begin() + static_cast<std::ptrdiff_t>(result->next);
    at = result->matches.erase(at);
    result->matches.insert(at, files.begin(), files.end());
}

bool fill_current_match(find_result* result)
{
    if (result->next >= result->matches.size()) return false;
    open_pack_match(result);
    result->path = result->directory + result->matches[result->next++];
    result->name = shown_file_name(result->path);
    return true;
}

// A search whose folder is a pack, or a folder in one.
int find_in_pack(const pack_path& folder, const std::string& pattern, find_result* result)
{
    result->in_pack = true;
    const pack_listing* listing = nullptr;
    std::string problem;
    if (!pack_listing_of(folder.pack, &listing, problem)) {
        record_pack_problem(problem);
        return FIND_FAILED;
    }
    if (listing->entries.empty()) {
        record_pack_problem("the pack holds no files");
        return FIND_FAILED;
    }
    result->matches = pack_search(*listing, folder.entry, pattern.c_str());
    return fill_current_match(result) ? 0 : FIND_NO_MORE;
}

// The key two names share when they differ only in letter case, as the
// search compares them.
std::string letter_case_key(const std::string& name)
{
    std::string key = name;
    for (char& c : key) c = static_cast<char>(upper_case(static_cast<unsigned char>(c)));
    return key;
}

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
std::unordered_map<std::string, folder_listing> folder_listings;

bool earlier(const timespec& first, const timespec& second)
{
    return first.tv_sec < second.tv_sec ||
           (first.tv_sec == second.tv_sec && first.tv_nsec < second.tv_nsec);
}

bool same_time(const timespec& first, const timespec& second)
{
    return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

// The same folder, not changed since it was read. A change stamped with the
// very tick the reading began in may have come after it, unseen: such a
// listing is read again.
bool listing_holds(const folder_listing& listing, const struct stat& folder)
{
    return listing.device == folder.st_dev && listing.inode == folder.st_ino &&
           same_time(listing.modified, folder.st_mtim) && earlier(folder.st_mtim, listing.read_at);
}

// Reads the folder's names into `listing`; the system's error number, or 0.
int read_folder(const std::string& directory, folder_listing* listing)
{
    clock_gettime(CLOCK_REALTIME_COARSE, &listing->read_at);
    DIR* folder = opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr) return errno;
    struct stat info;
    if (fstat(dirfd(folder), &info) == 0) {
        listing->device = info.st_dev;
        listing->inode = info.st_ino;
        listing->modified = info.st_mtim;
    }
    while (const dirent* entry = readdir(folder)) {
        current_host().check_break();
        // Dot-files are the hidden files of this system.
        if (entry->d_name[0] != '.') listing->names.emplace_back(entry->d_name);
    }
    closedir(folder);
    // Name order, so the same walk always comes out the same.
    std::sort(listing->names.begin(), listing->names.end());
    for (const std::string& name : listing->names)
        listing->by_letter_case[letter_case_key(name)].push_back(name);
    return 0;
}

// The folder's listing, read when it has not been or the folder changed
// since; null when the folder cannot be read (the extended error says why).
const folder_listing* listing_of(const std::string& directory)
{
    struct stat info;
    auto kept = folder_listings.find(directory);
    if (kept != folder_listings.end() &&
        stat(directory.empty() ? "." : directory.c_str(), &info) == 0 &&
        listing_holds(kept->second, info))
        return &kept->second;
    folder_listing listing;
    int system_error = read_folder(directory, &listing);
    if (system_error != 0) {
        record_system_error(system_error);
        return nullptr;
    }
    folder_listing& stored = folder_listings[directory];
    stored = std::move(listing);
    return &stored;
}

bool has_wildcards(const std::string& pattern)
{
    return pattern.find_first_of("*?") != std::string::npos;
}

// The names of a listing that match the pattern, plain files only.
void gather_matches(const folder_listing& listing, const std::string& pattern, find_result* result)
{
    auto add_if_plain = [result](const std::string& name) {
        if (is_plain_file(result->directory + name)) result->matches.push_back(name);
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

bool dos_wildcard_match(const char* pattern, const char* name)
{
    if (glob_match(pattern, name)) return true;
    // As on DOS, "NAME.*" also finds "NAME" with no extension at all.
    size_t length = std::strlen(pattern);
    if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' &&
        std::strchr(name, '.') == nullptr) {
        std::string stem(pattern, length - 2);
        return glob_match(stem.c_str(), name);
    }
    return false;
}

int find_first(const char* specification, int /*attribute*/, find_result* result)
{
    std::string spec = specification;
    size_t slash = spec.rfind('/');
    result->directory = slash == std::string::npos ? "" : spec.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    result->matches.clear();
    result->next = 0;
    result->in_pack = false;
    pack_path pack_folder;
    if (split_pack_path(result->directory, pack_folder)) return find_in_pack(pack_folder, pattern, result);
    // A name without wildcards is looked up, not searched for among every
    // name in its folder; only when it is not there as spelt does the search
    // look for it in another letter case.
    bool literal = !has_wildcards(pattern) && !pattern.empty() && pattern[0] != '.';
    struct stat info;
    if (literal && stat((result->directory + pattern).c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) result->matches.push_back(pattern);
        return fill_current_match(result) ? 0 : FIND_NO_MORE;
    }
    const folder_listing* listing = listing_of(result->directory);
    if (listing == nullptr) {
        // Only a folder that is not there holds no match; one that is there
        // and cannot be read is a failure of its own.
        int system_error = last_failure.system_error;
        return system_error == ENOENT || system_error == ENOTDIR ? FIND_NO_MORE : FIND_FAILED;
    }
    gather_matches(*listing, pattern, result);
    return fill_current_match(result) ? 0 : FIND_NO_MORE;
}

int find_next(find_result* result) { return fill_current_match(result) ? 0 : FIND_NO_MORE; }

// ----------------------------------------------------- opening files safely

namespace {

// What a handle reads: a file on the disk through its descriptor, or a file
// in a pack from memory (the descriptor then holds the pack itself open, so
// that no two handles are alike).
struct open_handle {
    bool in_pack = false;
    pack_entry_bytes bytes;
    uint64_t position = 0;
};
std::map<int, open_handle> open_handles;

int failed_open(int system_error)
{
    record_system_error(system_error);
    return DOS_INVALID_HANDLE;
}

// The open itself. A file is only ever created where nothing stands (so
// never through a dangling link), and `created` says whether it was.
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
        record_refusal(refusal::foreign_link);
        return DOS_INVALID_HANDLE;
    }
    handle = open(path, (flags & ~O_CREAT) | O_NONBLOCK | O_CLOEXEC);
    return handle >= 0 ? handle : failed_open(errno);
}

// Opened without blocking, so a FIFO or a device cannot hang the program,
// then switched back to blocking reads and writes. Only plain files are read:
// a device could keep a read waiting for ever. Directories, FIFOs and sockets
// are refused; character devices may be written (a full disk is tested with
// /dev/full).
int open_file(const char* path, int flags, bool* created)
{
    int handle = open_entry(path, flags, created);
    if (handle < 0) return DOS_INVALID_HANDLE;
    struct stat info;
    bool reading = (flags & O_ACCMODE) == O_RDONLY;
    if (fstat(handle, &info) != 0 ||
        !(S_ISREG(info.st_mode) || (S_ISCHR(info.st_mode) && !reading))) {
        record_refusal(refusal::not_plain_file);
        close(handle);
        return DOS_INVALID_HANDLE;
    }
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

int open_file(const char* path, int flags)
{
    bool created = false;
    return open_file(path, flags, &created);
}

}  // namespace

// ------------------------------------------------------------- handle files

namespace {

// A pack opened as a file: it is a folder, unless it cannot be read or holds
// nothing, which is then the reason.
int refused_pack_folder(const std::string& pack)
{
    const pack_listing* listing = nullptr;
    std::string problem;
    if (!pack_listing_of(pack, &listing, problem)) {
        record_pack_problem(problem);
    } else if (listing->entries.empty()) {
        record_pack_problem("the pack holds no files");
    } else {
        record_refusal(refusal::not_plain_file);
    }
    return DOS_INVALID_HANDLE;
}

int open_in_pack(const pack_path& path)
{
    if (path.entry.empty() || path.entry.back() == '/') return refused_pack_folder(path.pack);
    open_handle opened{true, {}, 0};
    std::string problem;
    bool missing = false;
    if (!read_pack_file(path, opened.bytes, problem, missing)) {
        if (missing) return failed_open(ENOENT);
        record_pack_problem(problem);
        return DOS_INVALID_HANDLE;
    }
    int handle = open_file(path.pack.c_str(), O_RDONLY);
    if (handle != DOS_INVALID_HANDLE) open_handles[handle] = std::move(opened);
    return handle;
}

}  // namespace

int dos_open_read(const char* path)
{
    current_host().check_break();
    pack_path split;
    if (split_pack_path(path, split)) return open_in_pack(split);
    int handle = open_file(path, O_RDONLY);
    if (handle != DOS_INVALID_HANDLE) open_handles[handle] = {};
    return handle;
}

uint16_t dos_read(int handle, uint8_t* buffer, uint16_t count)
{
    auto found = open_handles.find(handle);
    if (found == open_handles.end()) return 0;
    open_handle& opened = found->second;
    if (opened.in_pack) {
        size_t copied = copy_pack_bytes(opened.bytes, opened.position, buffer, count);
        opened.position += copied;
        return static_cast<uint16_t>(copied);
    }
    size_t total = 0;
    while (total < count) {
        ssize_t got = read(handle, buffer + total, count - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    return static_cast<uint16_t>(total);
}

long dos_seek(int handle, long offset, int origin)
{
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    auto found = open_handles.find(handle);
    if (found == open_handles.end() || origin < DOS_SEEK_START || origin > DOS_SEEK_END) return -1;
    open_handle& opened = found->second;
    if (opened.in_pack) {
        const uint64_t bases[] = {0, opened.position, opened.bytes.size};
        long place = static_cast<long>(bases[origin]) + offset;
        if (place < 0) return -1;
        opened.position = static_cast<uint64_t>(place);
        return place;
    }
    off_t place = lseek(handle, offset, whence[origin]);
    return place < 0 ? -1 : static_cast<long>(place);
}

void dos_close(int handle)
{
    if (open_handles.erase(handle) != 0) close(handle);
}

// ------------------------------------------------------------ names on disk

namespace {

int pack_attributes(const pack_path& path)
{
    if (path.entry.empty()) return DOS_ATTRIBUTE_DIRECTORY;
    const pack_listing* listing = nullptr;
    std::string problem;
    if (!pack_listing_of(path.pack, &listing, problem)) {
        record_pack_problem(problem);
        return DOS_FAILED;
    }
    switch (pack_name_is(*listing, path.entry)) {
    case pack_name_kind::file: return DOS_ATTRIBUTE_ARCHIVE;
    case pack_name_kind::folder: return DOS_ATTRIBUTE_DIRECTORY;
    case pack_name_kind::nothing: break;
    }
    record_system_error(ENOENT);
    return DOS_FILE_NOT_FOUND;
}

}  // namespace

int dos_get_attributes(const char* path)
{
    pack_path split;
    if (split_pack_path(path, split)) return pack_attributes(split);
    struct stat info;
    if (lstat(path, &info) != 0) {
        record_system_error(errno);
        return errno == ENOENT ? DOS_FILE_NOT_FOUND : DOS_FAILED;
    }
    // A link stands there even when it leads nowhere; one that leads to a
    // folder is that folder.
    struct stat target;
    if (S_ISLNK(info.st_mode) && stat(path, &target) == 0) info = target;
    return S_ISDIR(info.st_mode) ? DOS_ATTRIBUTE_DIRECTORY : DOS_ATTRIBUTE_ARCHIVE;
}

int dos_delete(const char* path)
{
    if (refused_as_pack(path)) return DOS_FAILED;
    if (unlink(path) == 0) return 0;
    record_system_error(errno);
    return DOS_FAILED;
}

// ----------------------------------------------------------- buffered files

struct buffered_file {
    FILE* stream = nullptr;
    std::string path;
    bool created = false;   // this open made the file
    std::string target;     // where a replacing "wb" file lands when it is closed
    std::string temporary;  // what a replacing "wb" file is written to until then
    // A "wb" file rewritten in place: its handle, and the new content, kept
    // in memory until the close puts it on the disk whole.
    int in_place = DOS_INVALID_HANDLE;
    char* content = nullptr;
    size_t content_bytes = 0;
    bool signals_held = false;  // see hold_signals()
};

namespace {

std::set<buffered_file*> open_files;

int flags_for_mode(const std::string& mode)
{
    if (mode == "rb") return O_RDONLY;
    if (mode == "wb") return O_WRONLY | O_CREAT | O_TRUNC;
    // Read too, so that a failed append can be checked before it is taken back.
    if (mode == "ab") return O_RDWR | O_CREAT | O_APPEND;
    if (mode == "r+b") return O_RDWR;
    return -1;
}

// Whether writing beside the file and renaming over it does no more than
// writing in place would: a plain file of this user's own, with no other
// name. A rename would give anyone else's file to this user and cut a hard
// link off from the new content.
bool may_be_replaced(const char* path, const struct stat& existing)
{
    return S_ISREG(existing.st_mode) && existing.st_uid == geteuid() &&
           existing.st_gid == getegid() && existing.st_nlink == 1 &&
           faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// While a file is being changed (a temporary file stands beside its
// target, a file is rewritten in place, a record goes into a locked
// picture), every signal waits: one that would end the program (by its
// default action, or by the terminal's handler for a fault, which ends it
// at once) comes once the file is closed, so that no temporary file and no
// half record is ever left (SIGKILL aside). The program holds such a file
// only to write a few bytes to a plain file, so the wait is short. Files
// may close in any order: the signals come back with the last.
int files_holding_signals = 0;
sigset_t signals_before_holding;

void hold_signals(buffered_file* file)
{
    if (file->signals_held) return;
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGXFSZ);  // ignored: a size limit is a failed write, said at once
    sigset_t before;
    if (pthread_sigmask(SIG_BLOCK, &all, &before) != 0) return;
    if (files_holding_signals++ == 0) signals_before_holding = before;
    file->signals_held = true;
}

void release_signals(buffered_file* file)
{
    if (!file->signals_held) return;
    file->signals_held = false;
    if (--files_holding_signals == 0)
        pthread_sigmask(SIG_SETMASK, &signals_before_holding, nullptr);
}

// A "wb" file is written beside its target and renamed over it on close, so
// the old file stays whole until the new one is complete. A link of the
// user's own is written through (the file it names is replaced and the link
// stays). A replaced file keeps its permission bits. Anything else is left
// to the in-place rewrite.
int open_for_replacing(const char* path, buffered_file* file)
{
    constexpr mode_t PERMISSION_BITS = 07777;
    struct stat existing;
    if (is_foreign_link(path) || stat(path, &existing) != 0 || !may_be_replaced(path, existing)) {
        return DOS_INVALID_HANDLE;
    }
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr) return DOS_INVALID_HANDLE;
    std::string name_template = std::string(resolved) + ".XXXXXX";
    std::vector<char> name(name_template.begin(), name_template.end());
    name.push_back('\0');
    hold_signals(file);
    int handle = mkstemp(name.data());
    if (handle < 0) {
        release_signals(file);
        return DOS_INVALID_HANDLE;
    }
    file->temporary = name.data();
    file->target = resolved;
    fchmod(handle, existing.st_mode & PERMISSION_BITS);
    return handle;
}

// The rewrite in place, for what may not be replaced and where no file may
// be made beside it: the file is opened now, so that a refusal comes at once,
// and written at the close.
bool open_in_place(const char* path, buffered_file* file)
{
    // Read and write, so that the old content can be put back on a failure.
    int handle = open_file(path, O_RDWR | O_CREAT, &file->created);
    if (handle == DOS_INVALID_HANDLE && denied_by_permissions())
        handle = open_file(path, O_WRONLY | O_CREAT, &file->created);
    if (handle == DOS_INVALID_HANDLE) return false;
    file->stream = open_memstream(&file->content, &file->content_bytes);
    if (file->stream == nullptr) {
        record_system_error(errno);
        close(handle);
        if (file->created) unlink(path);
        return false;
    }
    file->in_place = handle;
    return true;
}

bool write_at(int handle, const char* bytes, size_t count, bool plain_file)
{
    size_t done = 0;
    while (done < count) {
        ssize_t written = plain_file ? pwrite(handle, bytes + done, count - done, done)
                                     : write(handle, bytes + done, count - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// The whole content of a plain file, when it can be read.
bool read_whole(int handle, std::string* content)
{
    struct stat info;
    if (fstat(handle, &info) != 0) return false;
    content->assign(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < content->size()) {
        ssize_t got = pread(handle, content->data() + done, content->size() - done, done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Puts the new content over the old, all or nothing: on any failure the old
// content goes back (or the file away, when this run made it).
bool commit_in_place(buffered_file* file)
{
    struct stat info;
    bool plain = fstat(file->in_place, &info) == 0 && S_ISREG(info.st_mode);
    std::string former;
    bool former_known = plain && read_whole(file->in_place, &former);
    if (plain && !former_known && !file->created) return false;
    bool written =
        write_at(file->in_place, file->content, file->content_bytes, plain) &&
        (!plain || (ftruncate(file->in_place, static_cast<off_t>(file->content_bytes)) == 0 &&
                    fsync(file->in_place) == 0));
    if (written) return true;
    if (file->created) {
        unlink(file->path.c_str());
    } else if (former_known) {
        write_at(file->in_place, former.data(), former.size(), true);
        ftruncate(file->in_place, static_cast<off_t>(former.size()));
    }
    return false;
}

// A file opened to be changed in place ("ab", "r+b") is locked while it is
// open: two writers that both lock take turns, so each one's look at the
// length and its write see the file alone. A lock the file system does not
// offer is done without; a wait cut short by a signal that ends the program
// fails.
bool lock_for_changing(int handle)
{
    if (flock(handle, LOCK_EX) == 0) return true;
    if (errno != EINTR && errno != EWOULDBLOCK) return true;
    record_system_error(errno);
    return false;
}

void discard(buffered_file* file)
{
    if (file->stream != nullptr) std::fclose(file->stream);
    if (file->in_place != DOS_INVALID_HANDLE) close(file->in_place);
    std::free(file->content);
    if (!file->temporary.empty()) unlink(file->temporary.c_str());
    release_signals(file);
    delete file;
}

}  // namespace

buffered_file* buffered_open(const char* path, const char* mode)
{
    int flags = flags_for_mode(mode);
    if (flags < 0 || path == nullptr || path[0] == '\0') {
        // As the system answers an open of no name at all.
        record_system_error(flags < 0 ? EINVAL : ENOENT);
        return nullptr;
    }
    if (refused_as_pack(path)) return nullptr;
    if ((flags & O_ACCMODE) != O_RDONLY && refused_on_the_way(path)) return nullptr;
    auto* file = new buffered_file;
    file->path = path;
    bool replacing = std::string(mode) == "wb";
    int handle =
        replacing ? open_for_replacing(path, file) : open_file(path, flags, &file->created);
    if (handle == DOS_INVALID_HANDLE && (flags & O_APPEND) && denied_by_permissions())
        handle = open_file(path, (flags & ~O_ACCMODE) | O_WRONLY, &file->created);
    bool changing = !replacing && (flags & O_ACCMODE) != O_RDONLY;
    if (handle != DOS_INVALID_HANDLE && changing && !lock_for_changing(handle)) {
        close(handle);
        handle = DOS_INVALID_HANDLE;
    }
    // Held once the lock is had: waiting for another writer stays cut short
    // by a signal that ends the program.
    if (handle != DOS_INVALID_HANDLE && changing) hold_signals(file);
    if (handle != DOS_INVALID_HANDLE) {
        file->stream = fdopen(handle, mode);
        if (file->stream == nullptr) {
            record_system_error(errno);
            close(handle);
        }
    } else if (replacing) {
        open_in_place(path, file);
    }
    if (file->stream == nullptr) {
        if (file->created) unlink(path);
        discard(file);
        return nullptr;
    }
    open_files.insert(file);
    return file;
}

int buffered_read_byte(buffered_file* file) { return std::fgetc(file->stream); }

size_t buffered_read_block(buffered_file* file, void* data, size_t bytes)
{
    return std::fread(data, 1, bytes, file->stream);
}

int buffered_seek(buffered_file* file, long offset)
{
    return std::fseek(file->stream, offset, SEEK_SET) == 0 ? 0 : -1;
}

int buffered_write_byte(buffered_file* file, uint8_t byte)
{
    return std::fputc(byte, file->stream) == EOF ? BUFFERED_EOF : byte;
}

size_t buffered_write_block(buffered_file* file, const void* data, size_t bytes)
{
    return std::fwrite(data, 1, bytes, file->stream);
}

int buffered_close(buffered_file* file)
{
    if (open_files.erase(file) == 0) return BUFFERED_EOF;
    bool written = std::fflush(file->stream) == 0 && std::ferror(file->stream) == 0;
    if (file->in_place != DOS_INVALID_HANDLE) {
        hold_signals(file);  // the rewrite is all or nothing, whatever comes meanwhile
        written = written && commit_in_place(file);
        discard(file);
        return written ? 0 : BUFFERED_EOF;
    }
    if (!file->temporary.empty()) written = written && fsync(fileno(file->stream)) == 0;
    written = std::fclose(file->stream) == 0 && written;
    file->stream = nullptr;
    if (!file->temporary.empty()) {
        written = written && std::rename(file->temporary.c_str(), file->target.c_str()) == 0;
        if (written) file->temporary.clear();
    }
    discard(file);
    return written ? 0 : BUFFERED_EOF;
}

long buffered_length(buffered_file* file)
{
    struct stat info;
    if (std::fflush(file->stream) != 0 || fstat(fileno(file->stream), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

int buffered_truncate(buffered_file* file, long length)
{
    // What the stream still holds must not reach the file after the cut.
    __fpurge(file->stream);
    std::clearerr(file->stream);
    return ftruncate(fileno(file->stream), length) == 0 ? 0 : -1;
}

int buffered_take_back(buffered_file* file, long former_length, const void* data, size_t bytes)
{
    __fpurge(file->stream);
    std::clearerr(file->stream);
    int handle = fileno(file->stream);
    struct stat info;
    if (former_length < 0 || fstat(handle, &info) != 0 || info.st_size < former_length)
        return BUFFERED_EOF;
    auto added = static_cast<size_t>(info.st_size - former_length);
    if (added == 0) return 0;
    if (added > bytes) return BUFFERED_EOF;
    std::string tail(added, '\0');
    if (pread(handle, tail.data(), added, former_length) != static_cast<ssize_t>(added) ||
        std::memcmp(tail.data(), data, added) != 0) {
        return BUFFERED_EOF;
    }
    return ftruncate(handle, former_length) == 0 ? 0 : BUFFERED_EOF;
}

namespace {

// A file grown to the size limit the process was given is a full disk to
// DOS: the write fails, and whoever wrote says so and takes back what it
// wrote. The system's default for the signal it sends then would end the
// process with half a record in the file instead. A handler someone put
// there stays.
void take_size_limit_as_full_disk()
{
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void reset_dos()
{
    take_size_limit_as_full_disk();
    last_failure = {};
    reset_standard_input();
    release_all_blocks();
    heap_capacity = FAR_HEAP_BYTES;
    for (auto& handle : open_handles) close(handle.first);
    open_handles.clear();
    reset_pack_volume();
    for (buffered_file* file : open_files) discard(file);
    open_files.clear();
    folder_listings.clear();
}
