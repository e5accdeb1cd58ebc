#include "files/links.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t SUPERUSER = 0;

// The path without the slashes that end it, which would make lstat()
// follow a link; the root stays "/".
std::string without_final_slashes(const std::string& path)
{
    size_t end = path.find_last_not_of('/');
    return end == std::string::npos ? path.substr(0, 1) : path.substr(0, end + 1);
}

// The owner of the link at `path`; false when no link stands there.
bool link_owner(const std::string& path, uid_t& owner)
{
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return false;
    owner = entry.st_uid;
    return true;
}

}  // namespace

bool is_foreign_link(const std::string& path)
{
    uid_t owner = 0;
    return link_owner(without_final_slashes(path), owner) && owner != geteuid();
}

std::string foreign_link_on_the_way(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/') continue;  // "a//b": the same folder again
        std::string folder = path.substr(0, slash);
        uid_t owner = 0;
        if (link_owner(folder, owner) && owner != geteuid() && owner != SUPERUSER) return folder;
    }
    return {};
}
