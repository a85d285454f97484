-- Music.
local cases = require "cases"
local err = cases.err
ve.Setup(320, 240, 32, true)
local mp3 = "../../../examples/music/flight.mp3"

cases.run("music", {
  {"LoadMusic", function() ve.LoadMusic(mp3, 1) return ve.MusicExist(1) end, true},
  {"LoadMusic again replaces", function() ve.LoadMusic(mp3, 1) return ve.MusicExist(1) end, true},
  {"stopped at its start", function() return ve.GetMusicPosition(1) end, 0},
  {"volume", function() ve.SetMusicVolume(1, 100) return ve.MusicVolume(1) end, 100},
  {"play, pause, resume, stop", function()
     ve.PlayMusic(1); ve.PauseMusic(1); ve.ResumeMusic(1); ve.StopMusic(1) return ve.GetMusicPosition(1)
   end, 0},
  {"position", function() ve.SetMusicPosition(1, 1000) return ve.GetMusicPosition(1) end, 1000},
  {"a missing file", function() ve.LoadMusic("no-such.mp3", 2) end,
   err("bad argument #-1 to 'LoadMusic' (Failed to load mp3)")},
  {"a failed load leaves no music", function() return ve.MusicExist(2) end, false},
  {"unknown music", function() ve.PlayMusic(3) end,
   err("bad argument #1 to 'PlayMusic' (Music ID 3 does not exist. )")},
  {"ID must be a number", function() ve.PlayMusic(nil) end,
   err("bad argument #1 to 'PlayMusic' (number expected, got nil)")},
  {"DeleteMusic", function() ve.DeleteMusic(1) return ve.MusicExist(1) end, false},
  {"deleted music", function() return ve.GetMusicPosition(1) end,
   err("bad argument #1 to 'GetMusicPosition' (Music ID 1 does not exist. )")},
  {"DeleteMusic of an unknown ID does nothing", function() ve.DeleteMusic(1) end, nil},
  {"ID out of range", function() ve.LoadMusic(mp3, 50) end,
   err("bad argument #2 to 'LoadMusic' (invalid Music ID 50 : invalid ID 50 greater or equals than 50)")},
})
