-- 2D drawing: images, boxes, lines and text over the frame.

ve.Setup(640, 480, 32, true)
ve.ColorBackdrop(0x202830)
ve.LoadImage("../scenes/crate.png", 1)
ve.LoadImage("../scenes/tiles.png", 2)

while ve.Run() and not ve.EscapeKey() do
  local t = ve.Timer() / 1000

  ve.PasteImage(1, 20, 20, false)                        -- at its own size
  ve.PasteImageStretch(2, 300, 20, 320, 200, false)      -- stretched

  -- A box sliding to and fro, half see-through.
  ve.Ink(ve.RGB(255, 120, 0))
  ve.InkAlpha(160)
  local x = 200 + math.floor(150 * math.sin(t))
  ve.Box(x, 260, x + 100, 340)

  ve.InkAlpha(255)
  ve.Ink(0xFFFFFF)
  ve.Line(20, 360, 620, 360)

  local title = "Hello from Lua"
  ve.SetTextColor(0xFFFF66)
  ve.Text(320 - math.floor(ve.TextWidth(title) / 2), 380, title)
  ve.SetTextColor(0xAAAAAA)
  ve.Text(20, 440, "images:", ve.ImageWidth(1), "x", ve.ImageHeight(1))
  ve.Sync()
end
