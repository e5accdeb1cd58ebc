// The real program in a real terminal: a tmux server of its own per pane,
// driven with send-keys and read with capture-pane, as a user would see it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

bool tmux_available();

// A text as one word for sh, whatever it holds.
std::string shell_quoted(const std::string& text);

// Runs a command through sh; what it wrote to standard output and error.
std::string command_output(const std::string& command);

std::string file_content(const std::string& path);

class TmuxPane {
public:
    static constexpr int DEFAULT_COLUMNS = 80;
    static constexpr int DEFAULT_ROWS = 25;

    // Starts `command` in sh in a new pane of the given size. With
    // `record_to`, every byte the pane's programs write is copied to that
    // file, from the first one on.
    explicit TmuxPane(const std::string& command, int columns = DEFAULT_COLUMNS,
                      int rows = DEFAULT_ROWS, const std::string& record_to = "");
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    std::vector<std::string> rows() const;
    std::string text() const;
    std::string coloured() const;
    // A tmux format variable of the pane, e.g. "alternate_on".
    std::string format(const std::string& name) const;
    // Keys by tmux's names ("Escape", "Down", "q"), each sent on its own so
    // that an Esc is never read as the start of the next key's sequence.
    void keys(const std::vector<std::string>& names) const;
    // One key pressed `presses` times, `gap` apart, as a terminal repeats a
    // held key: paced by the tmux server itself, in one command, so that the
    // time to start a tmux client never spaces the presses out.
    void hold(const std::string& name, int presses, std::chrono::milliseconds gap) const;
    // Characters typed as they stand.
    void type(const std::string& text) const;
    // Bytes written to the program's terminal as they stand, in one go: how a
    // terminal sends a key's sequence, or part of one.
    void send_bytes(const std::string& bytes) const;
    void resize(int columns, int rows) const;

    // Polls until the condition holds; false when it never did in time.
    bool wait_for(const std::function<bool()>& condition) const;
    bool wait_for_text(const std::string& part) const;

private:
    std::string tmux() const;
    std::string socket_;
    std::string socket_path_;
};
