-- Engine and frame commands, and the rules every command follows.
local cases = require "cases"
local err = cases.err

-- Before Setup every command but these raises the not-set-up error.
local free = {Setup = true, Term = true, IsSetup = true, FileRequester = true, MessageBox = true,
              ScreenModeDialog = true, ScreenModeOption = true}
local before = {}
local count = 0
for name, fn in pairs(ve) do
  count = count + 1
  if not free[name] then
    -- Called as ve.Name() so that the error can name the command.
    local call = load("ve." .. name .. "()", "=engine.lua")
    before[#before + 1] = {name .. " before Setup", call,
                           err("calling '" .. name .. "' without Setup first")}
  end
end
before[#before + 1] = {"the table holds 232 commands", function() return count end, 232}
before[#before + 1] = {"IsSetup before Setup", function() return ve.IsSetup() end, false}
before[#before + 1] = {"a call without a name", function() return pcall(ve.Sync) end,
                       {false, "calling 'Sync' without Setup first"}}
before[#before + 1] = {"Setup windowed must be a boolean", function() ve.Setup(320, 240, 32, 1) end,
                       err("bad argument #4 to 'Setup' (boolean expected, got number)")}
before[#before + 1] = {"Setup width must be a number", function() ve.Setup("wide") end,
                       err("bad argument #1 to 'Setup' (number expected, got string)")}
before[#before + 1] = {"Setup width must be finite", function() ve.Setup(1 / 0) end,
                       err("bad argument #1 to 'Setup' (finite number expected, got inf)")}
before[#before + 1] = {"Setup width must fit an integer", function() ve.Setup(1e12) end,
                       err("bad argument #1 to 'Setup' (integer out of range)")}
cases.run("engine before Setup", before)

ve.Setup(320, 240, 32, true)

cases.run("engine", {
  {"IsSetup", function() return ve.IsSetup() end, true},
  {"Run", function() return ve.Run() end, true},
  {"Sync", function() ve.Sync() end, nil},
  {"RenderDummy", function() ve.RenderDummy() end, nil},
  {"Timer is a number", function() return type(ve.Timer()) end, "number"},
  {"Timer moves on", function() local t = ve.Timer(); ve.Sleep(20); return ve.Timer() - t >= 15 end, true},
  {"Sleep with a negative time returns", function() ve.Sleep(-100000) end, nil},
  {"Sleep needs a number", function() ve.Sleep({}) end,
   err("bad argument #1 to 'Sleep' (number expected, got table)")},
  {"integers accept numeric strings", function() ve.Sleep("1") end, nil},
  {"Setup again replaces the engine", function() ve.Setup(200, 100) return ve.ScreenWidth(), ve.ScreenHeight() end,
   {200, 100}},
  {"Setup makes light 0", function() return ve.LightExist(0) end, true},
  {"Term", function() ve.Term() return ve.IsSetup() end, false},
  {"Term twice is harmless", function() ve.Term() return ve.IsSetup() end, false},
  {"commands after Term", function() ve.Sync() end, err("calling 'Sync' without Setup first")},
  {"Setup with no arguments", function() ve.Setup() return ve.IsSetup() end, true},
})
