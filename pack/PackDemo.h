#pragma once

// The pack tools. Each copies the program file (program: the running
// program's path; its folder also gives the program's own shader folders)
// to output and stores an archive with it. Nothing is left behind when a
// pack fails: the copy and the archive are written under temporary names and
// renamed only at the end. The copy keeps the program's permission bits.
// 0, or -1 after reports naming what failed.

#include "pack/PackArchive.h"

#include <string>

// "-demoexe" (dataFile off: the archive is appended to the copy) and
// "-demodat" (dataFile on: the archive is the ".dat" beside the copy).
// input: a demo file, or a scene file when its name contains ".vorn".
int packDemo(const std::string& output, const std::string& input, bool dataFile,
             const std::string& program);

// "-exersc": the program's shader folders and textures, appended to the copy
// as the shaders archive.
int packShaders(const std::string& output, const std::string& program);

// The file lists of the two kinds of pack, from a base folder (the folder of
// the demo or scene file). -1 when something could not be listed (reported);
// the rest is still listed so that every problem is named at once. A demo
// file naming a scene, music or shader that is not there is warned about
// (the demo plays on without it); a shader may also come from the program's
// own shader folders (`programFolder`), which are packed too.
int listDemoFiles(CVePackArchive& archive, const std::string& demoFile, const std::string& base,
                  const std::string& programFolder = {});
int listSceneFiles(CVePackArchive& archive, const std::string& sceneFile, const std::string& base);
// The program's shader cache, shader folders and textures.
int listProgramFiles(CVePackArchive& archive, const std::string& programFolder, bool withCache);
