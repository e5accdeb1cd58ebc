#include "support/tmux.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr auto SETTLE_LIMIT = std::chrono::seconds(15);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(20);
// A lone Esc is told from the start of a key's sequence by the pause after
// it; a user's next key never comes sooner than this.
constexpr auto PAUSE_AFTER_ESCAPE = std::chrono::milliseconds(120);

int panes_started = 0;

}  // namespace

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string command_output(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

std::string file_content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The pane's shell waits on a tmux channel until the recording is in place,
// so not even the program's first byte is missed.
TmuxPane::TmuxPane(const std::string& command, int columns, int rows, const std::string& record_to)
    : socket_("brindlecap-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes_started))
{
    // A UTF-8 terminal and locale, whatever the machine running the tests
    // has: in any other the program draws with ASCII stand-ins.
    std::string start = "TERM=xterm-256color; LC_ALL=C.UTF-8; export TERM LC_ALL; ";
    if (!record_to.empty()) start += tmux() + " wait-for recording; ";
    command_output(tmux() + " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows) + " " + shell_quoted(start + command));
    socket_path_ = format("socket_path");
    if (!record_to.empty()) {
        command_output(tmux() + " pipe-pane -o " +
                       shell_quoted("cat > " + shell_quoted(record_to)));
        command_output(tmux() + " wait-for -S recording");
    }
}

// The server ends, and its socket goes with it rather than piling up.
TmuxPane::~TmuxPane()
{
    command_output(tmux() + " kill-server");
    if (!socket_path_.empty()) unlink(socket_path_.c_str());
}

// tmux keeps UTF-8 in titles and cells only when its own locale is UTF-8.
std::string TmuxPane::tmux() const { return "LC_ALL=C.UTF-8 tmux -L " + socket_; }

std::vector<std::string> TmuxPane::rows() const
{
    std::vector<std::string> lines;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string TmuxPane::text() const { return command_output(tmux() + " capture-pane -p"); }

std::string TmuxPane::coloured() const { return command_output(tmux() + " capture-pane -e -p"); }

std::string TmuxPane::format(const std::string& name) const
{
    std::string value =
        command_output(tmux() + " display-message -p " + shell_quoted("#{" + name + "}"));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

void TmuxPane::keys(const std::vector<std::string>& names) const
{
    for (const std::string& name : names) {
        command_output(tmux() + " send-keys " + shell_quoted(name));
        if (name == "Escape") std::this_thread::sleep_for(PAUSE_AFTER_ESCAPE);
    }
}

void TmuxPane::hold(const std::string& name, int presses, std::chrono::milliseconds gap) const
{
    std::string seconds = std::to_string(gap.count() / 1000.0);
    std::string command = tmux();
    for (int press = 0; press < presses; ++press) {
        if (press > 0) command += " \\; run-shell -d " + seconds + " \\;";
        command += " send-keys " + shell_quoted(name);
    }
    command_output(command);
}

void TmuxPane::type(const std::string& text) const
{
    command_output(tmux() + " send-keys -l " + shell_quoted(text));
}

void TmuxPane::send_bytes(const std::string& bytes) const
{
    std::string hex;
    for (char byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned char>(byte));
        hex += pair;
    }
    command_output(tmux() + " send-keys -H" + hex);
}

void TmuxPane::resize(int columns, int rows) const
{
    command_output(tmux() + " resize-window -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows));
}

bool TmuxPane::wait_for(const std::function<bool()>& condition) const
{
    auto limit = std::chrono::steady_clock::now() + SETTLE_LIMIT;
    while (std::chrono::steady_clock::now() < limit) {
        if (condition()) return true;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return condition();
}

bool TmuxPane::wait_for_text(const std::string& part) const
{
    return wait_for([&] { return text().find(part) != std::string::npos; });
}
