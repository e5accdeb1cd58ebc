// A virtual X display of the test's own, for the window host's tests: Xvfb
// on a free display number with a 24-bit screen, ended with the test.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int XVFB_WIDTH = 1024;
constexpr int XVFB_HEIGHT = 768;

inline bool program_installed(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips the test when a program it needs is not installed here; in CI,
// where the set-up installs them all, its absence is a failure instead.
#define SKIP_UNLESS_INSTALLED(program)                                                  \
    do {                                                                                \
        if (!program_installed(program)) {                                              \
            const char* ci = std::getenv("CI");                                         \
            if (ci != nullptr && *ci != '\0') FAIL() << program << " is missing in CI"; \
            GTEST_SKIP() << program << " is not installed";                             \
        }                                                                               \
    } while (false)
#define SKIP_UNLESS_XVFB()               \
    do {                                 \
        SKIP_UNLESS_INSTALLED("Xvfb");   \
        SKIP_UNLESS_INSTALLED("import"); \
    } while (false)

class XvfbDisplay {
public:
    // Starts the server; name() is empty when it did not come up in time.
    XvfbDisplay()
    {
        constexpr int START_TIMEOUT_MS = 20000;
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            std::string fd = std::to_string(ready[1]);
            std::string screen =
                std::to_string(XVFB_WIDTH) + "x" + std::to_string(XVFB_HEIGHT) + "x24";
            std::freopen("/dev/null", "w", stderr);
            // -displayfd: the server picks a free display and writes its number.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd watched{ready[0], POLLIN, 0};
        char byte;
        while (poll(&watched, 1, START_TIMEOUT_MS) > 0 && read(ready[0], &byte, 1) == 1 &&
               byte != '\n')
            number += byte;
        close(ready[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XvfbDisplay()
    {
        for (pid_t pid : {window_manager_, pid_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts evilwm on the display and waits until it manages windows.
    bool start_window_manager()
    {
        constexpr int ATTEMPTS = 200;
        constexpr unsigned PAUSE_US = 50000;
        constexpr unsigned SETTLE_US = 500000;
        window_manager_ = fork();
        if (window_manager_ == 0) {
            setenv("DISPLAY", name_.c_str(), 1);
            std::freopen("/dev/null", "w", stderr);
            execlp("evilwm", "evilwm", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string check = "xprop -display " + name_ +
                            " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window";
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            // It names itself on the root before its event loop runs; a
            // window mapped in that moment may wait for it forever.
            if (std::system(check.c_str()) == 0) return usleep(SETTLE_US) == 0;
            usleep(PAUSE_US);
        }
        return false;
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& name() const { return name_; }

    // The whole screen as 8-bit RGB triples, read from the server.
    std::vector<uint8_t> screenshot() const
    {
        std::string command =
            "import -display " + name_ + " -window root -depth 8 rgb:- 2>/dev/null";
        std::vector<uint8_t> pixels;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return pixels;
        uint8_t chunk[65536];
        size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            pixels.insert(pixels.end(), chunk, chunk + count);
        pclose(pipe);
        return pixels;
    }

private:
    pid_t pid_ = -1;
    pid_t window_manager_ = -1;
    std::string name_;
};
