-- Window, keyboard, mouse and joystick.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)

cases.run("window and input", {
  {"screen size", function() return ve.ScreenWidth(), ve.ScreenHeight() end, {320, 240}},
  {"depth", function() return ve.ScreenDepth() > 0 end, true},
  {"windowed", function() return ve.WindowMode() end, false},
  {"window states", function()
     ve.HideWindow(); ve.ShowWindow(); ve.MaximizeWindow(); ve.MinimizeWindow(); ve.RestoreWindow(); ve.Run()
     return type(ve.IsWindowActive())
   end, "boolean"},
  {"no keys held", function()
     return ve.EscapeKey() or ve.EscapeKeyEverPressed() or ve.ReturnKey() or ve.SpaceKey() or ve.ShiftKey()
       or ve.RightKey() or ve.LeftKey() or ve.UpKey() or ve.DownKey() or ve.MinusKey() or ve.PlusKey()
   end, false},
  {"KeyState", function() return ve.KeyState(65) end, false},
  {"KeyState outside the key range", function() return ve.KeyState(100000) end, false},
  {"KeyState needs a number", function() return ve.KeyState("A") end,
   err("bad argument #1 to 'KeyState' (number expected, got string)")},
  {"mouse", function()
     ve.ShowMouse(); ve.HideMouse(); ve.ShowMouse()
     return ve.MouseClick(), type(ve.MouseX()), type(ve.MouseY()), ve.MouseZ()
   end, {0, "number", "number", 0}},
  {"no joystick", function()
     ve.EnableJoystick()
     local any = ve.JoystickUp() or ve.JoystickDown() or ve.JoystickLeft() or ve.JoystickRight()
       or ve.JoystickFireA() or ve.JoystickFireB() or ve.JoystickFireC() or ve.JoystickFireD() or ve.JoystickFireX(5)
     ve.DisableJoystick()
     return ve.JoystickIsPresent(), any
   end, {false, false}},
  {"joystick axes", function()
     return ve.JoystickX() + ve.JoystickY() + ve.JoystickZ() + ve.JoystickR() + ve.JoystickU() + ve.JoystickV()
   end, 0},
})
