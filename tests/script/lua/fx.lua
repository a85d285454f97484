-- FX emitters.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)
local png = "../../../examples/scenes/crate.png"
local crate = "../../../examples/scenes/crate.layer1.x"

cases.run("fx emitters", {
  {"MakeFxEmitterBox", function() ve.MakeFxEmitterBox(1, png, 1, 1, 1) return ve.FxEmitterExist(1) end, true},
  {"making again replaces", function() ve.MakeFxEmitterSphere(1, png, 2, 2, 2) return ve.FxEmitterExist(1) end, true},
  {"on a mesh", function()
     ve.LoadObject(crate, 1)
     ve.MakeFxEmitterMeshStatic(2, png, 1); ve.MakeFxEmitterMeshVertices(3, png, 1); ve.MakeFxEmitterMeshNormal(4, png, 1)
     return ve.FxEmitterExist(2) and ve.FxEmitterExist(3) and ve.FxEmitterExist(4)
   end, true},
  {"settings", function()
     ve.PositionFxEmitter(1, 0, 1, 0); ve.RotateFxEmitter(1, 0, 90, 0); ve.SetFxEmitterParticleSize(1, 0.2)
     ve.SetFxEmitterVelocity(1, 0, 2, 0); ve.SetFxEmitterParentMotion(1, 0.5); ve.SetFxEmitterGravity(1, 0, -1, 0)
     ve.SetFxEmitterBirthRate(1, 100); ve.SetFxEmitterLifeTime(1, 2, 0.5); ve.SetFxEmitterExplosion(1, 1)
     ve.SetFxEmitterWeight(1, 1); ve.SetFxEmitterResistance(1, 0.1); ve.SetFxEmitterVibration(1, 0.1)
     ve.SetFxEmitterParticleLimit(1, 500); ve.SetFxEmitterBlendMode(1, 1); ve.SetFxEmitterColor(1, 0xFF8800)
     ve.SetFxEmitterUseImageColor(1); ve.SetFxEmitterRotation(1, 10); ve.SetFxEmitterEffectFromFile(1, "x.fx")
     ve.SetFxEmitterDefaultEffect(1); ve.LockFxEmitterOn(1); ve.LockFxEmitterOff(1)
     ve.HideFxEmitter(1); ve.ShowFxEmitter(1); ve.FxResetEmitter(1); ve.FxResetEmitterEmittedCount(1)
   end, nil},
  {"frames", function() ve.Sync(); ve.Sync() end, nil},
  {"sizes must be finite", function() ve.MakeFxEmitterBox(5, png, 1, -1 / 0, 1) end,
   err("bad argument #4 to 'MakeFxEmitterBox' (finite number expected, got -inf)")},
  {"image must be a string", function() ve.MakeFxEmitterBox(5, {}, 1, 1, 1) end,
   err("bad argument #2 to 'MakeFxEmitterBox' (string expected, got table)")},
  {"gradients are not implemented", function() ve.SetFxEmitterColorGradient(1) end,
   err("bad argument #-1 to 'SetFxEmitterColorGradient' (the function is not implemented)")},
  {"emitter effects are not available", function() ve.SetFxEmitterEffect(1, 2) end,
   err("'SetFxEmitterEffect' is not available in this build")},
  {"unknown emitter", function() ve.ShowFxEmitter(9) end,
   err("bad argument #1 to 'ShowFxEmitter' (FxEmitter ID 9 does not exist. )")},
  {"DeleteFxEmitter", function() ve.DeleteFxEmitter(1) return ve.FxEmitterExist(1) end, false},
  {"deleted emitter", function() ve.SetFxEmitterBirthRate(1, 5) end,
   err("bad argument #1 to 'SetFxEmitterBirthRate' (FxEmitter ID 1 does not exist. )")},
  {"DeleteFxEmitter of an unknown ID does nothing", function() ve.DeleteFxEmitter(1) end, nil},
  {"mesh emitter on an unknown object", function() ve.MakeFxEmitterMeshStatic(6, png, 42) end,
   err("bad argument #3 to 'MakeFxEmitterMeshStatic' (failed to create FxEmitter node)")},
})
