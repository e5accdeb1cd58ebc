// The wiring's share of the run's options, for each of the programs:
// BRINDLECAP_OPTIONS and the command line's leading options read into
// program_options, or a one-line mistake on standard error.
#pragma once

#include "program/options/options.h"

// The status a mistake in the options ends the run with.
constexpr int OPTION_MISTAKE_STATUS = 2;

// False when a word was wrong: the line is written already.
bool read_program_options(int argc, char** argv, command_line& line);
