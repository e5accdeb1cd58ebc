// The real machine's files as every program meets them: which links may be
// followed. The viewer's DOS services (bc3.cfg, the adder) and the PNG
// export keep the one rule here.
#pragma once

#include <string>

// Whether `path` is a link another user made (slashes that end it do not
// count: the link itself is looked at). A link is followed only when the
// user running the program made it: one planted by someone else in a folder
// they may write could send a write of the superuser's anywhere.
bool is_foreign_link(const std::string& path);

// The first folder on the way to `path` (a component before its last) that
// is a link another user made, or empty when there is none. The
// superuser's links count as the user's own here: only the superuser can
// make them, and they are the system's layout (/var/run, /lib), which every
// user's paths pass through.
std::string foreign_link_on_the_way(const std::string& path);
