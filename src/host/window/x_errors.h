// The X library's handling of errors, for the window on an X display.
#pragma once

// SDL wakes its own wait by sending an event to the window over a second
// connection to the X server. The server may take the window's destruction
// on the first connection before that event on the second, when the program
// ends right after a key, and the X library's default handler then ends the
// program with status 1 and a page of "BadWindow" as it closes the second
// connection. An event for a window that is gone says nothing to this
// program: that one error is let pass, and every other one still goes to
// the default handler. Called before SDL opens its connections, so that
// SDL's own handler hands on to this one. Does nothing where the X library
// is not there (no X display, or another video driver).
void let_wakeups_for_gone_windows_pass();
