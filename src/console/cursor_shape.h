// The cursor shapes the console library's call takes, which the card keeps
// as its cursor's state: the console sets them, a text mode set restores the
// normal one.
#pragma once

constexpr int CURSOR_HIDDEN = 0;
constexpr int CURSOR_NORMAL = 2;
