#include "png_export/output_file.h"

#include "files/links.h"
#include "formats/cp437_text.h"
#include "packs/pack_reader.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

namespace {

constexpr char IMAGE_SUFFIX[] = ".png";
constexpr char TEMPORARY_SUFFIX[] = ".XXXXXX";  // mkostemp's pattern
// What a temporary name adds to the image's: a leading dot and the suffix.
constexpr size_t TEMPORARY_EXTRA_BYTES = 1 + sizeof TEMPORARY_SUFFIX - 1;
constexpr mode_t NEW_FILE_PERMISSIONS = 0666;  // narrowed by the umask, as any new file
constexpr char NOT_A_PLAIN_FILE[] = "not a plain file, so no image is written over it";
constexpr char STANDARD_STREAM[] =
    "the export's own standard input, output or error, so no image is written over it";
constexpr char THERE_ALREADY[] =
    "there already and not made by this run, so no image is written over it (--force replaces "
    "it)";

// Every signal whose default action ends the process, but SIGKILL (which no
// one can catch) and SIGXFSZ (ignored: a size limit is a write error, as a
// full disk is). A fault the program itself causes still ends it at once;
// sent from outside, each of these is taken by the signal thread.
const int ENDING_SIGNALS[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

// The temporary files that exist now. A file is created and entered, and
// renamed and taken out, under the lock, so the signal thread (which takes
// the lock and keeps it) never misses one nor removes a finished image.
std::mutex temporary_lock;
std::set<std::string> temporary_files;
mode_t file_mode_mask = 0;

sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ENDING_SIGNALS) sigaddset(&set, signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        sigaddset(&set, signal_number);
    return set;
}

// Removes the temporary files, then lets the signal end the process itself,
// so the parent learns why.
[[noreturn]] void end_by_signal(int signal_number)
{
    temporary_lock.lock();  // held to the end: no image starts or finishes now
    for (const std::string& path : temporary_files) unlink(path.c_str());
    signal(signal_number, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    raise(signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::abort();  // not reached: the default action of each ending signal ends the process
}

[[noreturn]] void remove_temporary_files_at_signal()
{
    sigset_t set = ending_signals();
    int signal_number = 0;
    while (sigwait(&set, &signal_number) != 0) {
    }
    end_by_signal(signal_number);
}

// The folder part of `path` (with its slash) and the name after it.
void split_path(const std::string& path, std::string& folder, std::string& name)
{
    size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.XXXXXX" beside NAME; where that is longer than the folder or the
// system takes, NAME is cut so that the temporary name is no longer than
// NAME itself: it fits wherever the image's own name fits.
std::string temporary_pattern(const std::string& path)
{
    std::string folder, name;
    split_path(path, folder, name);
    long name_max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = NAME_MAX;
    bool too_long = name.size() + TEMPORARY_EXTRA_BYTES > static_cast<size_t>(name_max) ||
                    path.size() + TEMPORARY_EXTRA_BYTES >= PATH_MAX;
    if (too_long)
        name.resize(name.size() > TEMPORARY_EXTRA_BYTES ? name.size() - TEMPORARY_EXTRA_BYTES : 0);
    return folder + "." + name + TEMPORARY_SUFFIX;
}

// A new temporary file beside `path`, entered in the list; -1 when none
// can be made.
int create_temporary(const std::string& path, std::string& temporary)
{
    std::string pattern = temporary_pattern(path);
    std::lock_guard<std::mutex> hold(temporary_lock);
    int handle = mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0) return -1;
    try {
        temporary_files.insert(pattern);
    } catch (const std::bad_alloc&) {
        unlink(pattern.c_str());
        close(handle);
        errno = ENOMEM;
        return -1;
    }
    temporary = pattern;
    return handle;
}

// Renames the finished temporary file to `path`, or removes it; without
// replacing a file that stands there when `existing` keeps it.
bool finish_temporary(const std::string& temporary, const std::string& path, bool complete,
                      existing_file existing)
{
    std::lock_guard<std::mutex> hold(temporary_lock);
    unsigned flags = existing == existing_file::keep ? RENAME_NOREPLACE : 0;
    bool renamed =
        complete && renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), flags) == 0;
    int rename_error = errno;
    if (!renamed) unlink(temporary.c_str());
    temporary_files.erase(temporary);
    errno = rename_error;
    return renamed;
}

bool write_all(int handle, const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = write(handle, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

// Whether `file` is what the process's standard input, output or error
// is: a name for one of them (/dev/stdout, a link to /proc/self/fd/1)
// means the descriptor, whose file a rename would cut off from it (an
// appended log would lose all it held, and what is written after).
bool is_standard_stream(const struct stat& file)
{
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (fstat(descriptor, &stream) == 0 && stream.st_dev == file.st_dev &&
            stream.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Where the image is written: the path itself (a plain file or nothing
// yet), or, through a link of the user's own, the plain file it leads to.
// Empty, with the problem, where no image may go: anything but a plain file
// is refused, never renamed over (a device, a FIFO, a folder, the
// program's own output; a link planted by another user, as the name or on
// the way to it).
std::string plain_target(const std::string& path, std::string& problem)
{
    std::string planted = foreign_link_on_the_way(path);
    if (!planted.empty()) {
        problem = "on the way, " + planted + " is " + FOREIGN_LINK;
        return {};
    }
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT) return path;
        problem = std::strerror(errno);
        return {};
    }
    if (is_foreign_link(path)) {
        problem = FOREIGN_LINK;
        return {};
    }
    if (S_ISLNK(entry.st_mode) && stat(path.c_str(), &entry) != 0) {
        problem = std::strerror(errno);  // nothing is made through a link to nothing
        return {};
    }
    if (!S_ISREG(entry.st_mode)) {
        problem = NOT_A_PLAIN_FILE;
        return {};
    }
    if (is_standard_stream(entry)) {
        problem = STANDARD_STREAM;
        return {};
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        problem = std::strerror(errno);
        return {};
    }
    return resolved;
}

std::string base_name(const std::string& path)
{
    std::string folder, name;
    split_path(path, folder, name);
    return name;
}

}  // namespace

const char FOREIGN_LINK[] = "a link of another user's, not followed";

bool is_folder(const std::string& path)
{
    struct stat status {};
    return !is_foreign_link(path) && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string image_path(const std::string& picture, const std::string& output)
{
    if (output.empty()) return picture + IMAGE_SUFFIX;
    if (!is_folder(output)) return output;
    std::string folder = output.back() == '/' ? output : output + '/';
    return folder + base_name(picture) + IMAGE_SUFFIX;
}

std::string pack_image_folder(const std::string& pack)
{
    std::string folder = pack;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + IMAGE_SUFFIX;
}

std::string pack_image_path(const std::string& pack, const std::string& entry,
                            const std::string& output)
{
    std::string folder = output.empty() ? pack_image_folder(pack) : output;
    if (folder.back() != '/') folder += '/';
    return folder + cp437_text(code_page_437_name(flat_entry_name(entry))) + IMAGE_SUFFIX;
}

bool make_image_folder(const std::string& folder, std::string& problem)
{
    constexpr mode_t NEW_FOLDER_PERMISSIONS = 0777;  // narrowed by the umask
    if (mkdir(folder.c_str(), NEW_FOLDER_PERMISSIONS) == 0 || (errno == EEXIST && is_folder(folder)))
        return true;
    problem = errno == EEXIST ? "it is there and no folder" : std::strerror(errno);
    return false;
}

bool is_one_of(const std::string& path, const std::vector<std::string>& pictures)
{
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return false;
    for (const std::string& picture : pictures) {
        struct stat status {};
        if (stat(picture.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
            status.st_ino == target.st_ino)
            return true;
    }
    return false;
}

bool remove_temporary_files_on_signals()
{
    signal(SIGXFSZ, SIG_IGN);
    sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    file_mode_mask = umask(0);
    umask(file_mode_mask);
    try {
        std::thread(remove_temporary_files_at_signal).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void end_if_signalled()
{
    sigset_t set = ending_signals();
    const timespec now{};
    int signal_number = sigtimedwait(&set, nullptr, &now);
    if (signal_number > 0) end_by_signal(signal_number);
}

bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& problem, existing_file existing)
{
    struct stat there {};
    if (existing == existing_file::keep && lstat(path.c_str(), &there) == 0) {
        problem = THERE_ALREADY;
        return false;
    }
    std::string target = plain_target(path, problem);
    if (target.empty()) return false;
    std::string temporary;
    int handle = create_temporary(target, temporary);
    if (handle < 0) {
        problem = std::strerror(errno);
        return false;
    }
    int error = 0;
    if (fchmod(handle, NEW_FILE_PERMISSIONS & ~file_mode_mask) != 0 || !write_all(handle, bytes))
        error = errno;
    if (close(handle) != 0 && error == 0) error = errno;
    if (!finish_temporary(temporary, target, error == 0, existing)) {
        problem = error == 0 && errno == EEXIST ? THERE_ALREADY
                                                : std::strerror(error != 0 ? error : errno);
        return false;
    }
    return true;
}
