// A fresh temporary folder made the current directory for one test, and
// removed with everything in it afterwards.
#pragma once

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file in the folder (a relative name) and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // What can be read of the file: nothing when it cannot be opened, and
    // as far as its first failed read.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};
