#pragma once

#include <cstdint>

// Polled input: keyboard, mouse and joystick 0, read from the state the
// engine's event receiver records.

bool KeyState(int virtualKey); // false outside 0..255
bool EscapeKey();
bool EscapeKeyEverPressed();
bool ReturnKey();
bool SpaceKey();
bool ShiftKey();
bool LeftKey();
bool UpKey();
bool RightKey();
bool DownKey();
bool MinusKey(); // main or keypad minus
bool PlusKey();  // main or keypad plus

int MouseClick(); // 1 left, 2 right, 3 both
int MouseX();
int MouseY();
int MouseZ(); // the wheel's accumulated movement
void ShowMouse();
void HideMouse();

void EnableJoystick();
void DisableJoystick();
bool JoystickIsPresent();
bool JoystickUp();
bool JoystickDown();
bool JoystickLeft();
bool JoystickRight();
bool JoystickFireA();
bool JoystickFireB();
bool JoystickFireC();
bool JoystickFireD();
bool JoystickFireX(int button);
int JoystickX();
int JoystickY();
int JoystickZ();
int JoystickR();
int JoystickU();
int JoystickV();

// Axis value with the dead zone around the centre taken out.
int veJoystickAxis(int16_t raw);
// Whether a hat position (hundredths of degrees, 65535 = centred) leans
// towards the direction at `degrees` (less than 90 degrees off).
bool veHatHeld(uint16_t hat, int degrees);
// A cursor coordinate made relative to the client area: -1 before it,
// size + 1 past it.
int veClientCoordinate(int position, int size);
