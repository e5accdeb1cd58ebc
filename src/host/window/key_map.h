// The window's keyboard as the DOS keyboard: SDL key presses and typed text
// to the key codes the console reads, as the terminal host gives them.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <vector>

enum class key_action {
    none,               // not a DOS key by itself: typed text brings the character
    dos_codes,          // codes were appended
    toggle_full_screen  // the window's own key (Alt+Enter, F11)
};

// One key press with the modifiers held (SDL's KMOD_ bits). Extended keys
// give 0 and their scan code; Ctrl and Alt combinations give what DOS gives.
// Plain character keys are left to the typed text, which knows the layout.
key_action map_key_press(SDL_Keycode key, uint16_t modifiers, std::vector<int>& codes);

// Typed text (UTF-8) to code-page-437 bytes; characters the code page lacks,
// and bytes that are not UTF-8, are dropped.
void map_typed_text(const char* utf8, std::vector<int>& codes);
