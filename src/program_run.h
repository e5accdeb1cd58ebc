// The programs' common end of the wiring: the host opened for them is
// handed to the emulated PC, which starts as one just switched on (80x25,
// blank memory), and the program runs on it; the host's farewell is said as
// the process ends. Each program opens its own kind of host.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/host.h"
#include "program/shell/shell.h"

// `words` are the program's name and the words after the run's options. A
// host that could not be opened gets `problem` as one line and the status
// `no_host_status`; otherwise the run never returns.
template <class ProgramHost>
int run_program_on(std::unique_ptr<ProgramHost>& host, const std::string& problem,
                   int no_host_status, std::vector<char*>& words)
{
    if (!host) {
        std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
        return no_host_status;
    }
    attach_host(host.get());
    reset_console();
    auto count = static_cast<int>(words.size());
    words.push_back(nullptr);
    int status = brindlecap_main(count, words.data());
    host->set_farewell(closing_message());
    dos_exit(status);
}
