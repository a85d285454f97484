-- A crate turning under a coloured light.
-- Run it with:  vorn spinning_object.lua     (Escape or closing the window ends it)

ve.Setup(640, 480, 32, true)          -- a 640 x 480 window
ve.ColorBackdrop(0x101820)             -- the colour behind everything

ve.LoadObject("../scenes/crate.layer1.x", 1)
ve.PositionCamera(0, 1.5, -4)
ve.RotateCamera(20, 0, 0)              -- look down a little

-- Setup made light 0, a white directional light. Add a warm point light.
ve.MakeLight(1)
ve.SetPointLight(1, 2, 2, -2)
ve.ColorLight(1, 0xFFAA55)
ve.SetLightRange(1, 10)

while ve.Run() and not ve.EscapeKey() do
  local seconds = ve.Timer() / 1000
  ve.RotateObject(1, 0, seconds * 45, 0)   -- 45 degrees a second

  ve.SetTextColor(0xFFFFFF)
  ve.Text(10, 10, "Spinning crate,", math.floor(seconds), "seconds")
  ve.Sync()                                -- draw the frame
end
