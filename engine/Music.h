#pragma once

// Numbered musics (IDs 0 to 49) for demos and scripts: MP3 files read whole
// into memory through the file layer and played on the sound device. The
// demo player drives its clock from GetMusicPosition every frame.
//
// Results follow the engine's rule: 0 for success, -1 for a failure that has
// been reported where it was found. An unknown ID reports
// "Music ID %d does not exist. %s" (last-error code 1).

// Called by the engine set-up and Term. Set-up makes the table (-1 and
// "fails to create music list" when it cannot); Term stops and frees every
// music still loaded, then the table.
int setupMusicSystem();
void termMusicSystem();

// Reads the file and makes it ready to play under the ID, stopped at 0.
int LoadMusic(const char* path, int id);
bool MusicExist(int id);
// Plays from the current position, or restarts from 0 when already playing.
int PlayMusic(int id);
// Stops and rewinds to 0.
int StopMusic(int id);
// Pauses a playing music where it is; nothing for one that is not playing.
int PauseMusic(int id);
// Plays on from the current position (0 after a stop).
int ResumeMusic(int id);
int SetMusicPosition(int id, int milliseconds);
// Milliseconds of the music heard so far, or -1.
int GetMusicPosition(int id);
// Volume 0 to 100, on a logarithmic scale.
void SetMusicVolume(int id, int volume);
int MusicVolume(int id);
// Stops and frees the music; -1 without a report for an unknown ID.
int DeleteMusic(int id);
