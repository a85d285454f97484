#pragma once

// Music playback set-up and shutdown, called by the engine's Setup and Term.
int setupMusicSystem();
void termMusicSystem();
