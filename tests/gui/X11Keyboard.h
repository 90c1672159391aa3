#pragma once
// Turns the X server's caps lock on or off, as the key would; false when the
// platform has no X display.
bool SetX11CapsLock(bool on);
