-- Lights.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)

cases.run("lights", {
  {"light 0 comes with Setup", function() return ve.LightExist(0), ve.LightVisible(0) end, {true, true}},
  {"MakeLight", function() ve.MakeLight(1) return ve.LightExist(1) end, true},
  {"kinds of light", function()
     ve.SetPointLight(1, 0, 2, 0); ve.SetSpotLight(1, 20, 30); ve.SetDirectionalLight(1, 45, 0, 0)
   end, nil},
  {"settings", function()
     ve.SetLightRange(1, 50); ve.ColorLight(1, 0xFF8800); ve.SetLightRawColor(1, 1, 0.5, 0)
     ve.SetLightIntensity(1, 2); ve.PositionLight(1, 1, 2, 3); ve.RotateLight(1, 0, 90, 0)
     ve.SetLightShadow(1, true); ve.ColorLightShadow(1, 0x202020); ve.SetShadowMapSize(1, 512)
     ve.SetShadowMapFuzz(1, 0.5); ve.ColorAmbientLight(0x101010); ve.ColorBackdrop(0x000000)
     ve.SetLightRotationXYZ(1); ve.SetLightRotationZYX(1)
   end, nil},
  {"SetLightShadow needs a boolean", function() ve.SetLightShadow(1, 1) end,
   err("bad argument #2 to 'SetLightShadow' (boolean expected, got number)")},
  {"positions must be finite", function() ve.PositionLight(1, 0, 0 / 0, 0) end,
   err("bad argument #3 to 'PositionLight' (finite number expected, got nan)")},
  {"hide", function() ve.HideLight(1) return ve.LightVisible(1) end, false},
  {"show", function() ve.ShowLight(1) return ve.LightVisible(1) end, true},
  {"a frame", function() ve.Sync() end, nil},
  {"unknown light", function() ve.ColorLight(9, 0) end,
   err("bad argument #1 to 'ColorLight' (Light ID 9 does not exist. )")},
  {"LightVisible of an unknown light", function() return ve.LightVisible(9) end,
   err("bad argument #1 to 'LightVisible' (Light ID 9 does not exist. )")},
  {"DeleteLight", function() ve.DeleteLight(1) return ve.LightExist(1) end, false},
  {"deleted light", function() ve.PositionLight(1, 0, 0, 0) end,
   err("bad argument #1 to 'PositionLight' (Light ID 1 does not exist. )")},
  {"DeleteLight of an unknown ID does nothing", function() ve.DeleteLight(1) end, nil},
  {"MakeLight again after delete", function() ve.MakeLight(1) return ve.LightExist(1) end, true},
  {"MakeLight on an ID in use", function() ve.MakeLight(1) end,
   err("bad argument #1 to 'MakeLight' (invalid Light ID 1 : id 1 already exist)")},
  {"MakeLight out of range", function() ve.MakeLight(1000) end,
   err("bad argument #1 to 'MakeLight' (invalid Light ID 1000 : invalid ID 1000 greater or equals than 1000)")},
})
