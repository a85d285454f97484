#include "engine/Music.h"

// Stands in until music playback exists.
int setupMusicSystem() { return 0; }
void termMusicSystem() {}
