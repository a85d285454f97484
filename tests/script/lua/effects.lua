-- Shader effects: not part of this build. Arguments are still checked first.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)
local seventeen = {}
for i = 1, 17 do seventeen[i] = i end

local unavailable = {
  {"LoadEffect", function() ve.LoadEffect("glow.fx", 1) end},
  {"LoadEffectForObjectSurface", function() ve.LoadEffectForObjectSurface("glow.fx", 1, 0, 2) end},
  {"LoadEffectForFxEmitter", function() ve.LoadEffectForFxEmitter("glow.fx", 1, 2) end},
  {"SetEffectConstantBoolean", function() ve.SetEffectConstantBoolean(1, "on", true) end},
  {"SetEffectConstantInteger", function() ve.SetEffectConstantInteger(1, "n", 3) end},
  {"SetEffectConstantFloat", function() ve.SetEffectConstantFloat(1, "f", 0.5) end},
  {"SetEffectConstantFloatN", function() ve.SetEffectConstantFloatN(1, "v", 1, 2, 3) end},
  {"SetEffectTexture", function() ve.SetEffectTexture(1, "t", "a.png") end},
  {"SetEffectTextureImage", function() ve.SetEffectTextureImage(1, "t", 2) end},
  {"SetObjectSurfaceEffect", function() ve.SetObjectSurfaceEffect(1, 0, 2) end},
  {"SetObjectSurfaceEffectTechnique", function() ve.SetObjectSurfaceEffectTechnique(1, 0, 2) end},
  {"SetFxEmitterEffectTechnique", function() ve.SetFxEmitterEffectTechnique(1, 0) end},
}
for _, case in ipairs(unavailable) do
  case[3] = err("'" .. case[1] .. "' is not available in this build")
end
cases.run("effects not available", unavailable)

cases.run("effects", {
  {"EffectExist", function() return ve.EffectExist(1) end, false},
  {"DeleteEffect", function() ve.DeleteEffect(1) end, nil},
  {"arguments are checked first", function() ve.SetEffectConstantBoolean(1, "on", 1) end,
   err("bad argument #3 to 'SetEffectConstantBoolean' (boolean expected, got number)")},
  {"more than 16 floats", function() ve.SetEffectConstantFloatN(1, "v", table.unpack(seventeen)) end,
   err("bad argument #-1 to 'SetEffectConstantFloatN' (too much floats parameters)")},
})
