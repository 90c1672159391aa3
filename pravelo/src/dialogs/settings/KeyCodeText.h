#pragma once
// Key codes of the key map as the settings pages show them: "Ctrl+", "Shift+"
// and "Alt+" for the modifier bits, then the key: a letter in lower case
// ("Ctrl+h"), a digit or symbol as typed, "Space", "F5", "Num3", "Left" and
// so on; the Alt key alone is "Alt" (its own Alt bit is not repeated).
//
// Plain functions; any thread.

#include <cstdint>

#include <QString>

// The text of a key code; empty for CX_KEY_NONE.
QString KeyCodeText(uint32_t code);

// The key of a code without its modifier bits.
uint32_t KeyOfCode(uint32_t code);
