// SPDX-License-Identifier: MIT
#pragma once
// What the web backend translates from the browser's keyboard events before
// the shared tables (platform/host/keys.h) take
// over: the key's place, KeyboardEvent.code, as its USB HID usage, and the
// character the key carries in the user's layout, from KeyboardEvent.key.
// Pure functions, built and tested everywhere.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/host/keys.h"
#include "platform/host/pointer.h"

namespace platform::host::web {

// The USB HID usage of a KeyboardEvent.code ("KeyA", "Digit1", "Enter",
// "Numpad7", ...); 0 for codes the PC keyboard lacks or that are unknown.
int hid_usage_from_code(std::string_view code);

// The layout character of a KeyboardEvent.key as the translation takes it
// (SDL's keycode): the character of a key that types exactly one, letters
// lower-cased; 0 for named keys ("Enter", "Shift", "Dead", ...) and for text
// longer than one character.
int32_t layout_char_from_key(std::string_view key);

// A keydown event as the keystrokes the BIOS reports for it, in order (none
// for keys the program does not see, such as Shift alone or Alt+Enter).
// The browser gives the character a key types with the key itself, as
// key; the desktop backend's tables decide what is a keystroke and what is
// text.
std::vector<KeyStroke> key_strokes(std::string_view code, std::string_view key, KeyModifiers mods);

}  // namespace platform::host::web
