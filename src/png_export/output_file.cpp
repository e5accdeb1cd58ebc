#include "png_export/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr char IMAGE_SUFFIX[] = ".png";
constexpr char TEMPORARY_SUFFIX[] = ".XXXXXX";  // mkostemp's pattern
constexpr mode_t NEW_FILE_PERMISSIONS = 0666;   // narrowed by the umask, as any new file
const int CAUGHT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files that exist now. A file is created and entered, and
// renamed and taken out, under the lock, so the signal thread (which takes
// the lock and keeps it) never misses one nor removes a finished image.
std::mutex temporary_lock;
std::set<std::string> temporary_files;
mode_t file_mode_mask = 0;

sigset_t caught_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : CAUGHT_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

[[noreturn]] void remove_temporary_files_at_signal()
{
    sigset_t set = caught_signals();
    int signal_number = 0;
    while (sigwait(&set, &signal_number) != 0) {
    }
    temporary_lock.lock();  // held to the end: no image starts or finishes now
    for (const std::string& path : temporary_files) unlink(path.c_str());
    // The signal ends the process itself, so the parent learns why.
    signal(signal_number, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    raise(signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::abort();  // not reached: the default action of each caught signal ends the process
}

// A new temporary file beside `path`, entered in the list; -1 when none
// can be made.
int create_temporary(const std::string& path, std::string& temporary)
{
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<char> pattern;
    std::string text = folder + "." + name + TEMPORARY_SUFFIX;
    pattern.assign(text.begin(), text.end());
    pattern.push_back('\0');
    std::lock_guard<std::mutex> hold(temporary_lock);
    int handle = mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0) return -1;
    temporary = pattern.data();
    temporary_files.insert(temporary);
    return handle;
}

// Renames the finished temporary file to `path`, or removes it.
bool finish_temporary(const std::string& temporary, const std::string& path, bool complete)
{
    std::lock_guard<std::mutex> hold(temporary_lock);
    bool renamed = complete && rename(temporary.c_str(), path.c_str()) == 0;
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

std::string base_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool is_folder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string image_path(const std::string& picture, const std::string& output)
{
    if (output.empty()) return picture + IMAGE_SUFFIX;
    if (!is_folder(output)) return output;
    std::string folder = output.back() == '/' ? output : output + '/';
    return folder + base_name(picture) + IMAGE_SUFFIX;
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

void remove_temporary_files_on_signals()
{
    sigset_t set = caught_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    file_mode_mask = umask(0);
    umask(file_mode_mask);
    std::thread(remove_temporary_files_at_signal).detach();
}

bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& problem)
{
    std::string temporary;
    int handle = create_temporary(path, temporary);
    if (handle < 0) {
        problem = std::strerror(errno);
        return false;
    }
    int error = 0;
    if (fchmod(handle, NEW_FILE_PERMISSIONS & ~file_mode_mask) != 0 || !write_all(handle, bytes))
        error = errno;
    if (close(handle) != 0 && error == 0) error = errno;
    if (!finish_temporary(temporary, path, error == 0)) {
        problem = std::strerror(error != 0 ? error : errno);
        return false;
    }
    return true;
}
