#pragma once

#include "script/ScriptCommand.h"

// Script commands whose engine operation needs a few lines of its own: the
// set-up with its starting scene, colour arithmetic, dialogs, file-layer
// texts and morph weights. The rest of the table calls engine operations
// directly.

void opSetup(int width, int height, int bits, int windowed);
void opTerm();
void opSleep(int milliseconds);

int opRGB(int red, int green, int blue);
int opRGBf(float red, float green, float blue);

const char* opFileRequester(const char* title);
void opMessageBox(const char* text);
bool opScreenModeDialog();
int opScreenModeOption(const char* name);

void opSetDir(const char* folder);
const char* opGetDir();
bool opFileExist(const char* path);
const char* opPathFilename(const char* path, bool keepExtension);
const char* opPathPath(const char* path);
const char* opPathFull(const char* path);

// What holds an ID goes before a creating command makes something under it.
void opClearObject(int id);
void opClearImage(int id);
void opClearMusic(int id);

void opSetObjectMorph(int id, const SVeArray& morphs, const SVeArray& weights);
