-- Dialogs, messages, files and paths.
local cases = require "cases"
local err = cases.err

cases.run("dialogs before Setup", {
  {"ScreenModeOption before any dialog", function() return ve.ScreenModeOption("width") end, 0},
  {"ScreenModeOption ignores case", function() return ve.ScreenModeOption("WIDTH") end, 0},
  {"ScreenModeOption of another name", function() return ve.ScreenModeOption("colour") end, -1},
  {"ScreenModeOption needs a name", function() return ve.ScreenModeOption() end,
   err("bad argument #1 to 'ScreenModeOption' (string expected, got no value)")},
  {"MessageBox with no one to answer", function() ve.MessageBox("hello", 1, nil, true) end, nil},
  {"ScreenModeDialog with no one to answer", function() return ve.ScreenModeDialog() end, false},
})

ve.Setup(320, 240, 32, true)

cases.run("files", {
  {"GetDir", function() return type(ve.GetDir()) end, "string"},
  {"FileExist", function() return ve.FileExist("cases.lua") end, true},
  {"FileExist of a missing file", function() return ve.FileExist("no-such.lua") end, false},
  {"PathFilename", function() return ve.PathFilename("a/b/c.txt", false) end, "c"},
  {"PathFilename keeping the extension", function() return ve.PathFilename("a/b/c.txt", true) end, "c.txt"},
  {"PathFilename needs a boolean", function() return ve.PathFilename("a/b/c.txt", 1) end,
   err("bad argument #2 to 'PathFilename' (boolean expected, got number)")},
  {"PathPath", function() return ve.PathPath("a/b/c.txt") end, "a/b/"},
  {"PathFull is absolute", function() return ve.PathFull("cases.lua"):sub(1, 1) end, "/"},
  {"SetDir", function()
     local here = ve.GetDir(); ve.SetDir(".."); local up = ve.GetDir(); ve.SetDir(here)
     return up ~= here and ve.GetDir() == here
   end, true},
  {"strings take numbers", function() return ve.PathPath(12) end, ""},
  {"a string too long", function() return ve.PathPath(string.rep("a", 4096)) end,
   err("bad argument #1 to 'PathPath' (string too long (4096 bytes, at most 4095))")},
  {"the longest string taken", function() return #ve.PathFilename(string.rep("a", 4095), true) end, 4095},
})
