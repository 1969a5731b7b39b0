#pragma once
// Linux: the card reader through the kernel's input devices (evdev). Every
// keyboard under /dev/input (event*) whose identifier contains the prefix is
// grabbed exclusively (EVIOCGRAB) while the listener lives, so its keystrokes
// reach no other reader, and the focused field in particular never sees them.
// A device thread reads the key releases, maps them to the characters the
// Windows reader gives, and feeds them to the listener's buffer; readers
// plugged in later are picked up through inotify on /dev/input.
//
// A device's identifier is any of: its name (EVIOCGNAME), its id in the
// kernel's modalias form (InputIdText, from EVIOCGID), its physical path
// (EVIOCGPHYS), and the paths of its links under /dev/input/by-id. USB HID
// names come from the device's own strings, which readers fill in as they
// like ("HID ffff:0035" only when they have none), and by-id links exist
// only with udev; the id is always there, so the default prefix is the
// vendor and product part of it.
#include <QString>

// Default "CARD_READER_DEV_ID" on Linux: vendor FFFF, product 0035 in the
// modalias form ("input:b0003vFFFFp0035e0110" contains it).
inline constexpr char EvdevDefaultDevicePrefix[] = "vFFFFp0035";

// The character Windows maps the same key to (US layout, unshifted: digits,
// capital letters, punctuation, Enter and keypad Enter as the carriage
// return); 0 for keys without one (shift, function keys, ...).
char EvdevKeyCharacter(unsigned keyCode);

// "input:b%04Xv%04Xp%04Xe%04X", the start of the device's sysfs modalias.
QString InputIdText(unsigned bus, unsigned vendor, unsigned product, unsigned version);
