-- Objects.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)
local crate = "../../../examples/scenes/crate.layer1.x"
local sixtyOne = {}
for i = 1, 61 do sixtyOne[i] = i end

cases.run("objects", {
  {"LoadObject", function() ve.LoadObject(crate, 1) return ve.ObjectExist(1), ve.ObjectVisible(1) end, {true, true}},
  {"LoadObject twice replaces", function() ve.LoadObject(crate, 1) return ve.ObjectExist(1) end, true},
  {"a missing file", function() ve.LoadObject("no-such.x", 2) end,
   err("bad argument #1 to 'LoadObject' (Failed to load mesh 'no-such.x')")},
  {"a failed load leaves nothing", function() return ve.ObjectExist(2) end, false},
  {"CloneObject", function() ve.CloneObject(2, 1) return ve.ObjectExist(2) end, true},
  {"InstanceObject", function() ve.InstanceObject(3, 1) return ve.ObjectExist(3) end, true},
  {"clone of an unknown source", function() ve.CloneObject(4, 99) end,
   err("bad argument #2 to 'CloneObject' (Object ID 99 does not exist)")},
  {"placing", function()
     ve.PositionObject(1, 1, 2, 3); ve.RotateObject(1, 0, 45, 0); ve.ScaleObject(1, 2, 2, 2)
     ve.SetObjectRotationXYZ(1); ve.SetObjectRotationZYX(1); ve.UpdateObjectFromSurfaces(1)
   end, nil},
  {"radius", function() return ve.GetObjectRadius(1) > 0 end, true},
  {"frames of a still object", function() return ve.TotalObjectFrames(1) end, 1},
  {"SetObjectFrame takes a number", function() ve.SetObjectFrame(1, 0.5) end, nil},
  {"lock", function() ve.LockObjectOn(1); ve.LockObjectOff(1) end, nil},
  {"hide", function() ve.HideObject(1) return ve.ObjectVisible(1) end, false},
  {"show", function() ve.ShowObject(1) return ve.ObjectVisible(1) end, true},
  {"no morphs", function() return ve.GetObjectMorphCount(1) end, 0},
  {"SetObjectMorph on an object without morphs", function() ve.SetObjectMorph(1, {1, 2}, {0.5, 0.5}) end, nil},
  {"morph tables of different lengths", function() ve.SetObjectMorph(1, {1, 2}, {0.5}) end,
   err("bad argument #3 to 'SetObjectMorph' (the number of morphs(2) is not equals to the number of weights(1))")},
  {"morph table too long", function() ve.SetObjectMorph(1, sixtyOne, sixtyOne) end,
   err("Exceed buffer capacity 61>60")},
  {"morph table entry not a number", function() ve.SetObjectMorph(1, {1, "two"}, {1, 2}) end,
   err("invalid entry #2 in array argument #2 (expected number, got string)")},
  {"morph weights must be a table", function() ve.SetObjectMorph(1, {1}, 0.5) end,
   err("bad argument #3 to 'SetObjectMorph' (table expected, got number)")},
  {"collision on and off", function()
     ve.SetObjectCollisionOn(1); ve.AutomaticCameraCollisionOn(0.5, 1, 0); ve.Sync()
     ve.SetObjectCollisionOff(1); ve.AutomaticCameraCollisionOff()
   end, nil},
  {"a frame", function() ve.Sync() end, nil},
  {"surfaces are not implemented", function() ve.SetObjectSurfaces(1) end,
   err("bad argument #-1 to 'SetObjectSurfaces' (the function is not implemented)")},
  {"surface parameters do not exist", function() ve.SetObjectSurfaceParamFloat(1, 0, "gloss", 1) end,
   err("bad argument #3 to 'SetObjectSurfaceParamFloat' (the parameter does not exist)")},
  {"surface parameter arguments are checked first", function() ve.SetObjectSurfaceParamInt(1, 0, "n", "x") end,
   err("bad argument #4 to 'SetObjectSurfaceParamInt' (number expected, got string)")},
  {"GhostObjectOn", function() ve.GhostObjectOn(1) end, err("'GhostObjectOn' is not available in this build")},
  {"unknown object", function() ve.ShowObject(5) end,
   err("bad argument #1 to 'ShowObject' (Object ID 5 does not exist. )")},
  {"DeleteObject", function() ve.DeleteObject(1) return ve.ObjectExist(1) end, false},
  {"the clone stays", function() return ve.ObjectExist(2) end, true},
  {"deleted object", function() ve.PositionObject(1, 0, 0, 0) end,
   err("bad argument #1 to 'PositionObject' (Object ID 1 does not exist. )")},
  {"DeleteObject of an unknown ID does nothing", function() ve.DeleteObject(1) end, nil},
  {"ID out of range", function() ve.LoadObject(crate, -1) end,
   err("bad argument #2 to 'LoadObject' (invalid Object ID -1 : invalid negative ID -1)")},
})
