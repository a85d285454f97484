-- Music with a colour that flashes on every beat.
-- The tune runs at 120 beats a minute: one beat every 500 ms.

ve.Setup(640, 480, 32, true)
ve.LoadMusic("../music/flight.mp3", 1)
ve.PlayMusic(1)

local beat = 500
local colours = {0xFF3366, 0x33CCFF, 0xFFCC00, 0x66FF66}

while ve.Run() and not ve.EscapeKey() do
  local ms = ve.GetMusicPosition(1)
  local count = math.floor(ms / beat)
  local phase = (ms % beat) / beat          -- 0 on the beat, towards 1 before the next
  local colour = colours[count % #colours + 1]

  -- The backdrop is the beat's colour, darkening until the next beat.
  local fade = 1 - phase * 0.8
  local r = math.floor(colour / 0x10000) % 256
  local g = math.floor(colour / 0x100) % 256
  local b = colour % 256
  ve.ColorBackdrop(ve.RGB(r * fade, g * fade, b * fade))

  -- A bar that shrinks over the beat.
  ve.Ink(0xFFFFFF)
  ve.Box(40, 400, 40 + math.floor(560 * (1 - phase)), 420)
  ve.Text(40, 380, "beat", count + 1)
  ve.Sync()
end
