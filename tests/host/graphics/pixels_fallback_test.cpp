// The pixel program in a terminal that has no graphics (or in tmux): the
// picture in text, a notice saying why, and no graphics byte but the
// question asked at start. The terminal is a pseudo-terminal the test reads.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/scratch_folder.h"

namespace {

const std::string PICTURE = std::string(BRINDLECAP_CORPUS) + "/alvold__examples__avg-alove.ans";
constexpr int PATIENCE_MS = 60000;  // a sanitizer build on a busy machine starts slowly

uint64_t now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class FakeTerminal {
public:
    // Runs the pixel program on a pseudo-terminal of 80x25 cells of 8x16 dots.
    FakeTerminal(const ScratchFolder& folder, const char* tmux)
    {
        winsize size{25, 80, 640, 400};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(folder.path().c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            if (tmux != nullptr)
                setenv("TMUX", tmux, 1);
            else
                unsetenv("TMUX");
            execl(BRINDLECAP_BINARY, BRINDLECAP_BINARY, "--pixels", PICTURE.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~FakeTerminal()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads until `part` has come (true) or the program ends or time runs out.
    bool read_until(const std::string& part)
    {
        uint64_t deadline = now_ms() + PATIENCE_MS;
        while (output_.find(part) == std::string::npos) {
            uint64_t now = now_ms();
            if (now >= deadline || !read_some(static_cast<int>(deadline - now))) return false;
        }
        return true;
    }
    void type(const std::string& bytes)
    {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        EXPECT_EQ(written, static_cast<ssize_t>(bytes.size()));
    }
    // Reads everything up to the program's end; its exit status.
    int finish()
    {
        uint64_t deadline = now_ms() + PATIENCE_MS;
        while (now_ms() < deadline && read_some(static_cast<int>(deadline - now_ms()))) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }

private:
    bool read_some(int timeout_ms)
    {
        pollfd watched{master_, POLLIN, 0};
        if (poll(&watched, 1, timeout_ms) <= 0) return false;
        char chunk[4096];
        ssize_t count = read(master_, chunk, sizeof chunk);
        if (count <= 0) return false;
        output_.append(chunk, static_cast<size_t>(count));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_;
};

TEST(PixelsFallback, ATerminalWithoutGraphicsGetsTextAndNoGraphicsBytes)
{
    if (access(PICTURE.c_str(), R_OK) != 0) GTEST_SKIP() << "the corpus is not here";
    struct {
        const char* name;
        const char* tmux;    // TMUX, or null
        const char* answer;  // what the terminal answers, or null for silence
        const char* notice;
    } cases[] = {
        {"plain terminal", nullptr, "\x1b[?62;1;2;6;22c", "This terminal shows no pixels"},
        {"silent terminal", nullptr, nullptr, "This terminal shows no pixels"},
        {"tmux", "/tmp/tmux-0/default,1,0", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c",
         "Pixels are not shown inside tmux"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.write("bc3.cfg", std::string("\x01\x00\x00", 3));  // Cheap, 80x25, no frontend
        FakeTerminal terminal(folder, c.tmux);
        ASSERT_TRUE(terminal.read_until("\x1b[c")) << "the questions";
        if (c.answer != nullptr) terminal.type(c.answer);
        ASSERT_TRUE(terminal.read_until(c.notice)) << terminal.output().size() << " bytes";
        terminal.type("\x1b");  // Esc ends the walk
        EXPECT_EQ(terminal.finish(), 0);
        const std::string& output = terminal.output();
        EXPECT_EQ(occurrences(output, "\x1b_G"), 1u) << "kitty's question alone";
        EXPECT_EQ(occurrences(output, "\x1bP"), 0u) << "no sixel";
        // The terminal given back: the normal screen again.
        EXPECT_NE(output.rfind("\x1b[?1049l"), std::string::npos);
    }
}

}  // namespace
