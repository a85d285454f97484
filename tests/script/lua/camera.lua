-- Camera and camera effects.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)

cases.run("camera", {
  {"placing", function()
     ve.PositionCamera(0, 1, -10); ve.RotateCamera(10, 20, 0); ve.SetCameraFOV(70); ve.SetCameraRange(0.5, 500)
     ve.SetCameraRange(1, 1); ve.SetCameraRotationXYZ(); ve.SetCameraRotationZYX()
   end, nil},
  {"depth of field and stereo are kept", function()
     ve.SetCameraDOF(1, 10, 2.8); ve.SetCameraAdvancedDOF(1, 1, 100, 10, 1); ve.SetCameraStereo(1, 0.1, 1, 10)
   end, nil},
  {"ride modes", function()
     ve.SetCameraMode(1); ve.SetCameraMoveSpeed(2); ve.SetCameraJumpSpeed(1); ve.Sync(); ve.SetCameraMode(0)
   end, nil},
  {"FOV must be finite", function() ve.SetCameraFOV(0 / 0) end,
   err("bad argument #1 to 'SetCameraFOV' (finite number expected, got nan)")},
  {"DOF switch is an integer", function() ve.SetCameraDOF(true, 1, 1) end,
   err("bad argument #1 to 'SetCameraDOF' (number expected, got boolean)")},
  {"no camera effect yet", function() return ve.CameraEffectExist(1) end, false},
  {"camera effect from a missing file", function() ve.MakeCameraEffectFromFile(1, "no-such.hlsl") end,
   err("bad argument #-1 to 'MakeCameraEffectFromFile' (Load Camera Effect 'no-such.hlsl' failed :\nthe shader file cannot be read)")},
  {"MakeCameraEffect makes none", function() ve.MakeCameraEffect(1, 0) return ve.CameraEffectExist(1) end, false},
  {"unknown camera effect", function() ve.ShowCameraEffect(3) end,
   err("bad argument #1 to 'ShowCameraEffect' (CameraEffect ID 3 does not exist. )")},
  {"priority is accepted", function() ve.SetCameraEffectPriority(3, 1) end, nil},
  {"parameters are not implemented", function() ve.SetCameraEffectParameters(3) end,
   err("bad argument #-1 to 'SetCameraEffectParameters' (the function is not implemented)")},
  {"DeleteCameraEffect of an unknown ID does nothing", function() ve.DeleteCameraEffect(3) end, nil},
  {"a frame", function() ve.Sync() end, nil},
})
