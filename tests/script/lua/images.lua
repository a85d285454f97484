-- Numbered images.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)
local png = "../../../examples/scenes/crate.png"

cases.run("images", {
  {"LoadImage", function() ve.LoadImage(png, 1) return ve.ImageExist(1) end, true},
  {"image size", function() return ve.ImageWidth(1) > 0 and ve.ImageHeight(1) > 0 end, true},
  {"LoadImage again replaces", function() ve.LoadImage(png, 1) return ve.ImageExist(1) end, true},
  {"LoadImage of a missing file", function() ve.LoadImage("no-such.png", 2) end,
   err("bad argument #1 to 'LoadImage' (Failed to load image 'no-such.png')")},
  {"MakeImage", function() ve.MakeImage(64, 32, 3) return ve.ImageWidth(3), ve.ImageHeight(3) end, {64, 32}},
  {"RenderToImage", function() ve.RenderToImage(3, true) end, nil},
  {"RenderToImage needs a boolean", function() ve.RenderToImage(3, 1) end,
   err("bad argument #2 to 'RenderToImage' (boolean expected, got number)")},
  {"RenderToImage into a loaded image", function() ve.RenderToImage(1, false) end,
   err("bad argument #1 to 'RenderToImage' (Image ID 1 is not renderable)")},
  {"paste", function() ve.SetImageColor(0xFFFFFF); ve.SetImageAlpha(200); ve.PasteImage(1, 0, 0, true) end, nil},
  {"paste stretched", function() ve.PasteImageStretch(1, 0, 0, 50, 50, false) end, nil},
  {"paste needs a boolean", function() ve.PasteImage(1, 0, 0, "yes") end,
   err("bad argument #4 to 'PasteImage' (boolean expected, got string)")},
  {"paste with an effect", function() ve.PasteImageWithEffect(1, 0, 0, 5, 5, 9) end,
   err("bad argument #6 to 'PasteImageWithEffect' (Effect ID 9 does not exist. )")},
  {"unknown image", function() return ve.ImageWidth(7) end,
   err("bad argument #1 to 'ImageWidth' (Image ID 7 does not exist. )")},
  {"paste unknown image", function() ve.PasteImage(7, 0, 0, false) end,
   err("bad argument #1 to 'PasteImage' (Image ID 7 does not exist. )")},
  {"DeleteImage", function() ve.DeleteImage(1) return ve.ImageExist(1) end, false},
  {"deleted image", function() return ve.ImageHeight(1) end,
   err("bad argument #1 to 'ImageHeight' (Image ID 1 does not exist. )")},
  {"DeleteImage of an unknown ID does nothing", function() ve.DeleteImage(1) ve.DeleteImage(-5) end, nil},
  {"ImageExist of an ID out of range", function() return ve.ImageExist(123456) end, false},
  {"MakeImage with an ID out of range", function() ve.MakeImage(8, 8, 5000) end,
   err("bad argument #3 to 'MakeImage' (invalid Image ID 5000 : invalid ID 5000 greater or equals than 1000)")},
  {"a frame", function() ve.Sync() end, nil},
})
