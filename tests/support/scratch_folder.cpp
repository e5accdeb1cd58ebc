/*
 * Gives each test its own folder. The constructor records the working directory, makes a unique
 * folder under /tmp with mkdtemp and moves into it, throwing if a step fails; the destructor moves
 * back and deletes the folder. write, read and exists name files relative to it.
 */
#include "support/scratch_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

ScratchFolder::ScratchFolder()
{
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) throw std::runtime_error("getcwd");
    previous_ = here;
    char name[] = "/tmp/brindlecap-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

ScratchFolder::~ScratchFolder()
{
    // Moving back comes first so the process is not left inside the folder being removed; if that
    // fails it aborts.
    if (chdir(previous_.c_str()) != 0) std::abort();
    std::error_code ignored;
    // Tests may have taken permissions away; give them back to clean up.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const
{
    std::string full = path_ + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    return full;
}

std::string ScratchFolder::read(const std::string& name) const
{
    std::string bytes;
    std::FILE* file = std::fopen((path_ + "/" + name).c_str(), "rb");
    if (file == nullptr) return bytes;
    char chunk[4096];
    // Reads in 4096-byte chunks until fread returns zero, at end of file or on an error.
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
}

bool ScratchFolder::exists(const std::string& name) const
{
    return std::filesystem::exists(path_ + "/" + name);
}
