#pragma once

// Whether someone can answer a window on screen. Dialogs and message boxes
// ask this first: with no display, or when VORN_NO_MESSAGE_BOXES is set in the
// environment (tests and CI), they must answer at once instead of waiting.
bool platformDisplayAvailable();
bool platformInteractive();
