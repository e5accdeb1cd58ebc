// DOS services on a POSIX system: far memory of fixed size, the directory
// search and handle files over the volume that holds each path, and
// buffered files, which the real folder alone holds.
#include "console/dos.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/folder_volume.h"
#include "console/host.h"
#include "console/volume_table.h"
#include "files/links.h"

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

// ---------------------------------------------------------- writing refused

namespace {

// Whether the path is on a volume other than the real folder (a pack, or
// runs through one): a writer is refused there as a write-protected disk
// refuses it, since every other volume is only read.
bool refused_as_read_only(const char* path)
{
    if (on_real_folder(path)) return false;
    volume& holder = volume_holding(path);
    if (holder.written_on_the_disk(path)) return false;
    record_read_only(holder.read_only_reason());
    return true;
}

// Whether a folder on the way to a file opened for writing is a link another
// user made (files/links.h): the write would land wherever that user chose.
// The last name is looked at when the file is opened.
bool refused_on_the_way(const char* path)
{
    if (foreign_link_on_the_way(path).empty()) return false;
    record_foreign_link();
    return true;
}

// Whether the last failure was the permission bits' doing, which a narrower
// way of opening may get past.
bool denied_by_permissions() { return last_system_error() == EACCES; }

}  // namespace

// ---------------------------------------------------------- directory search

namespace {

// A match that is a volume of its own (a pack met in a folder) stands for
// its files, "pack.zip/NAME" each, read when the search comes to it. One
// that holds none it can show, or cannot be read, stays a match of its own:
// opening it then says why. A match with a '/' in it is a file in a folder
// of the volume searched, or one such a volume brought in: never a volume's
// own folder.
void open_volume_match(find_result* result)
{
    const std::string name = result->matches[result->next];
    if (name.find('/') != std::string::npos) return;
    volume& held = volume_holding(result->directory + name);
    if (&held == result->searched) return;
    std::vector<std::string> files;
    if (!held.search(result->directory + name + "/", "*", files) || files.empty()) return;
    for (std::string& file : files) file.insert(0, name + "/");
    auto at = result->matches.begin() + static_cast<std::ptrdiff_t>(result->next);
    at = result->matches.erase(at);
    result->matches.insert(at, files.begin(), files.end());
}

bool fill_current_match(find_result* result)
{
    if (result->next >= result->matches.size()) return false;
    open_volume_match(result);
    result->path = result->directory + result->matches[result->next++];
    result->name = dos_file_name(result->path.c_str());
    return true;
}

}  // namespace

int find_first(const char* specification, int /*attribute*/, find_result* result)
{
    std::string spec = specification;
    size_t slash = spec.rfind('/');
    result->directory = slash == std::string::npos ? "" : spec.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    result->matches.clear();
    result->next = 0;
    volume& searched = volume_holding(result->directory);
    result->searched = &searched;
    if (!searched.search(result->directory, pattern, result->matches)) return FIND_FAILED;
    return fill_current_match(result) ? 0 : FIND_NO_MORE;
}

int find_next(find_result* result) { return fill_current_match(result) ? 0 : FIND_NO_MORE; }

// ------------------------------------------------------------- handle files

namespace {

// An open file and its file pointer, which the DOS keeps for it.
struct open_handle {
    std::unique_ptr<volume_file> file;
    uint64_t position = 0;
};
std::map<int, open_handle> open_handles;

// Handles 0-4 are the five every DOS program is given (standard input,
// output, error, the auxiliary port and the printer); a file opened gets
// the lowest free one after them.
constexpr int FIRST_FILE_HANDLE = 5;

int free_handle()
{
    int handle = FIRST_FILE_HANDLE;
    while (open_handles.count(handle) != 0) ++handle;
    return handle;
}

open_handle* handle_of(int handle)
{
    auto found = open_handles.find(handle);
    if (found != open_handles.end()) return &found->second;
    record_system_error(EBADF);
    return nullptr;
}

}  // namespace

int dos_open_read(const char* path)
{
    current_host().check_break();
    std::unique_ptr<volume_file> file = volume_holding(path).open(path);
    if (file == nullptr) return DOS_INVALID_HANDLE;
    int handle = free_handle();
    open_handles[handle] = {std::move(file), 0};
    return handle;
}

dos_read_result dos_read(int handle, uint8_t* buffer, uint16_t count)
{
    open_handle* opened = handle_of(handle);
    if (opened == nullptr) return {true, 0};
    int32_t got = opened->file->read_at(opened->position, buffer, count);
    if (got == VOLUME_READ_FAILED) return {true, 0};
    opened->position += static_cast<uint64_t>(got);
    return {false, static_cast<uint16_t>(got)};
}

long dos_seek(int handle, long offset, int origin)
{
    auto found = open_handles.find(handle);
    if (found == open_handles.end() || origin < DOS_SEEK_START || origin > DOS_SEEK_END) return -1;
    open_handle& opened = found->second;
    int64_t base = origin == DOS_SEEK_START     ? 0
                   : origin == DOS_SEEK_CURRENT ? static_cast<int64_t>(opened.position)
                                                : opened.file->size();
    if (base < 0 || base + offset < 0) return -1;
    opened.position = static_cast<uint64_t>(base + offset);
    return static_cast<long>(opened.position);
}

void dos_close(int handle) { open_handles.erase(handle); }

// ------------------------------------------------------------ names on disk

int dos_get_attributes(const char* path)
{
    switch (volume_holding(path).entry_at(path)) {
    case volume_entry::file: return DOS_ATTRIBUTE_ARCHIVE;
    case volume_entry::folder: return DOS_ATTRIBUTE_DIRECTORY;
    case volume_entry::nothing: return DOS_FILE_NOT_FOUND;
    case volume_entry::failed: break;
    }
    return DOS_FAILED;
}

std::string dos_file_name(const char* path) { return volume_holding(path).shown_name(path); }

int dos_delete(const char* path)
{
    if (refused_as_read_only(path)) return DOS_FAILED;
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
    bool read_failed = false;   // a read failed, rather than met the end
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
    int handle = open_real_file(path, O_RDWR | O_CREAT, &file->created);
    if (handle == DOS_INVALID_HANDLE && denied_by_permissions())
        handle = open_real_file(path, O_WRONLY | O_CREAT, &file->created);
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
    if (refused_as_read_only(path)) return nullptr;
    if ((flags & O_ACCMODE) != O_RDONLY && refused_on_the_way(path)) return nullptr;
    auto* file = new buffered_file;
    file->path = path;
    bool replacing = std::string(mode) == "wb";
    int handle =
        replacing ? open_for_replacing(path, file) : open_real_file(path, flags, &file->created);
    if (handle == DOS_INVALID_HANDLE && (flags & O_APPEND) && denied_by_permissions())
        handle = open_real_file(path, (flags & ~O_ACCMODE) | O_WRONLY, &file->created);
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

namespace {

// A read that came short: when the stream failed rather than ended, the
// system's reason is kept.
void note_short_read(buffered_file* file)
{
    if (std::ferror(file->stream) == 0) return;
    record_system_error(errno);
    file->read_failed = true;
}

}  // namespace

int buffered_read_byte(buffered_file* file)
{
    int byte = std::fgetc(file->stream);
    if (byte == EOF) note_short_read(file);
    return byte;
}

size_t buffered_read_block(buffered_file* file, void* data, size_t bytes)
{
    size_t got = std::fread(data, 1, bytes, file->stream);
    if (got < bytes) note_short_read(file);
    return got;
}

bool buffered_read_failed(buffered_file* file) { return file->read_failed; }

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
    forget_dos_error();
    reset_standard_input();
    release_all_blocks();
    heap_capacity = FAR_HEAP_BYTES;
    open_handles.clear();
    reset_volumes();
    for (buffered_file* file : open_files) discard(file);
    open_files.clear();
}
