/*
 * Finds a helper program in the running binary's folder, using /proc/self/exe, and replaces this
 * process with it through execv. Everything after argv[0] is passed on unchanged. If readlink
 * fails, the bare name is used, which execv takes relative to the current folder.
 */
#include "commands/sibling_program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "formats/cp437_text.h"

std::string sibling_program_path(const char* name)
{
    char self[PATH_MAX];
    // readlink adds no NUL, so only `length` bytes are used.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string folder(self, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1) + name;
}

void run_sibling_program(const char* name, char** argv, std::string& problem)
{
    std::string path = sibling_program_path(name);
    std::vector<char*> arguments{const_cast<char*>(path.c_str())};
    for (char** argument = argv + 1; *argument != nullptr; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execv(path.c_str(), arguments.data());
    problem = "cannot start " + printable_field(path) + ": " + std::strerror(errno);
}
