#pragma once

// Modal message boxes. They never wait when no one can answer: with no
// display, or when VORN_NO_MESSAGE_BOXES is set in the environment (tests and
// CI), the call returns at once and the caller's log line is all that remains.

enum class MessageBoxIcon { Information, Warning, Error };

// Returns true when a box was actually shown and dismissed.
bool platformShowMessageBox(const char* title, const char* text, MessageBoxIcon icon);

// True when a box could be shown at all (a display exists and boxes are not
// suppressed by the environment).
bool platformMessageBoxesAvailable();

// The operating system's text for its last error code (errno here).
const char* platformLastErrorText();
