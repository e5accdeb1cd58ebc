// The program's entry: start-up, the dispatch on the command line, the file
// walk, the usage and frontend screens, and shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "machine/text_mode.h"

// Program-wide state this folder sets up.

extern uint8_t saved_screen[SCREEN_80X25_BYTES];
extern int16_t saved_cursor_column;
extern int16_t saved_cursor_row;

// False when the settings could not be read: the closing message says why,
// and the run goes no further than shut-down.
bool start_up();
void shut_down();
void show_usage();
// The frontend screen with the file list of what the specifications match.
// Returns the exit status.
int show_frontend(int count, char** specifications);

// The whole program: start-up, one command, shut-down. Returns the exit
// status.
int brindlecap_main(int argc, char** argv);

// What the run has to tell the user once the terminal is theirs again (no
// file matched, a match could not be opened or read, no memory for the pictures, the
// settings not saved): lines for standard error, each ending in a new line;
// empty when all went well.
// The exit status is 1 when a file walk could view nothing, 3 when the
// settings file is there but could not be read.
const char* closing_message();

// Every program-wide variable of every folder back to its start value, so
// each test starts from a fresh run.
void reset_program_state();
