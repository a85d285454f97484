-- Colours, 2D drawing and text.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)

local tooLong = string.rep("x", 5000)
cases.run("drawing", {
  {"RGB keeps the low 8 bits", function() return ve.RGB(300, 0, 0) end, 0x2C0000},
  {"RGB", function() return ve.RGB(1, 2, 3) end, 0x010203},
  {"RGBf", function() return ve.RGBf(1, 0.5, 0) end, 0xFF7F00},
  {"RGBf refuses nan", function() return ve.RGBf(0 / 0, 0, 0) end,
   err("bad argument #1 to 'RGBf' (finite number expected, got nan)")},
  {"RGBf out of range stays in a byte", function() return ve.RGBf(1e30, -1e30, 2) end, 0xFF00FE},
  {"RGB needs numbers", function() return ve.RGB(1, "x", 3) end,
   err("bad argument #2 to 'RGB' (number expected, got string)")},
  {"Ink and a box", function() ve.Ink(0xFF0000); ve.InkAlpha(128); ve.Box(0, 0, 10, 10) end, nil},
  {"Ink refuses a table", function() ve.Ink({}) end, err("bad argument #1 to 'Ink' (number expected, got table)")},
  {"Ink refuses inf", function() ve.Ink(1 / 0) end, err("bad argument #1 to 'Ink' (finite number expected, got inf)")},
  {"Ink takes 0xAARRGGBB", function() ve.Ink(0xFF112233) end, nil},
  {"Line", function() ve.Line(0, 0, 100, 100) end, nil},
  {"Box needs four numbers", function() ve.Box(0, 0, 10) end,
   err("bad argument #4 to 'Box' (number expected, got no value)")},
  {"BoxWithEffect: no effect exists", function() ve.BoxWithEffect(0, 0, 10, 10, 3) end,
   err("bad argument #5 to 'BoxWithEffect' (Effect ID 3 does not exist. )")},
  {"text colour", function() ve.SetTextColor(0x123456) return ve.TextColor() end, 0x123456},
  {"text alpha", function() ve.SetTextAlpha(300) return ve.TextAlpha() end, 255},
  {"built-in font has no name", function() return ve.TextFont() end, nil},
  {"missing font", function() ve.SetTextFont("no-such-font.xml") end,
   err("bad argument #1 to 'SetTextFont' (The font 'no-such-font.xml' cannot be loaded)")},
  {"text joins its values", function() return ve.TextWidth("a", 1, true) == ve.TextWidth("a 1 true") end, true},
  {"text height", function() return ve.TextHeight("Hello") > 0 end, true},
  {"text of no values", function() return ve.TextWidth() end, 0},
  {"tostring must give a string", function()
     ve.Text(0, 0, setmetatable({}, {__tostring = function() return {} end}))
   end, err("'tostring' must return a string to 'Text'")},
  {"very long text is cut, not refused", function() ve.Text(0, 0, tooLong) return ve.TextWidth(tooLong) > 0 end, true},
  {"a string argument too long", function() ve.SetTextFont(tooLong) end,
   err("bad argument #1 to 'SetTextFont' (string too long (5000 bytes, at most 4095))")},
  {"fades", function() ve.FadeIn(100, 0xFF000000); ve.FadeOut(100, 0xFFFFFFFF); ve.StopFade() end, nil},
  {"a frame with draws", function() ve.Sync() end, nil},
  {"too many draws in one frame", function() for i = 1, 1100 do ve.Line(0, 0, i, i) end end,
   err("bad argument #-1 to 'Line' (too many 2D draws in one frame)")},
  {"the next frame takes draws again", function() ve.Sync(); ve.Box(0, 0, 1, 1) end, nil},
})
