#pragma once

// The file layer: every file the program's own code opens goes through here.
// Before the engine device exists it works on the C library ("stdio" mode);
// once the device exists it works on Irrlicht's file system ("engine" mode),
// which can also serve a mounted ZIP archive (a packed demo).
//
// Main thread only: the state is process-wide and unguarded.

#include "fs/FileStream.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irr::io {
class IFileSystem;
}

// The current folder is kept as its own text of this size (terminator
// included); longer folders are cut.
constexpr size_t VE_FOLDER_TEXT = 2048;

// Archive mode remembered by the layer.
enum FileLayerMode : int {
    FILE_LAYER_PLAIN = 0,
    FILE_LAYER_ZIP_FILE = 2,
    FILE_LAYER_ZIP_MEMORY = 3,
};

// --- streams -------------------------------------------------------------

// Opens name with a C library mode ("rb", "wb", ...); engine mode opens for
// reading whatever the mode. Null when the file cannot be opened: the caller
// reports.
std::unique_ptr<FileStream> openFile(const char* name, const char* mode);
bool fileExists(const char* name);
std::optional<std::vector<unsigned char>> readWholeFile(const char* name);

// --- current folder ------------------------------------------------------
//
// Stdio mode: plain text, joined in front of relative names. Engine mode: the
// engine's working folder (absolute, the process's own until first set),
// changed like a working directory: relative to where it is, and not at all
// to a folder that does not exist. Neither mode changes the process's folder.

void setFolder(const char* folder);
void appendFolder(const char* subFolder);
std::string getFolder();

// --- path helpers (pure text, the same in every mode) ----------------------

// Up to and including the last '\', '/' or ':'; empty when there is none.
std::string directoryOf(const char* path);
// After that separator, cut at the last '.' unless keepExtension.
std::string fileNameOf(const char* path, bool keepExtension);
// Stdio mode: the current folder joined with name (name alone when the folder
// is empty or name is absolute). Engine mode: the absolute path of name in
// the engine's working folder; hand this to the engine's own loaders. With an
// archive mounted, a relative name joined with the current folder (which then
// starts at the archive's root) and resolved as a name inside the archive,
// where relative names are looked up first.
std::string fullPath(const char* name);

// With an archive mounted: the name from the archive's root under which
// openFile finds name (it looks in the current folder, then at the root).
// Otherwise, or when it does not open, name unchanged.
std::string archiveRootName(const char* name);

// --- resource search -----------------------------------------------------

void setBaseFolder(const char* folder);
const std::string& baseFolder();
// The folder of the running program, ending in '/': taken from the system
// unless set (tests set it). The engine's own shaders lie in its "shaders".
void setProgramFolder(const char* folder);
const std::string& programFolder();
// The first of name, <sub>/name, base+name, base+<sub>/name (sub over the
// standard resource folders), then program+name, program+<sub>/name, that
// opens; name unchanged when none does. With an archive mounted, a name found
// in it is given from the archive's root.
std::string findResourceFile(const char* name);
// The same, in the form loaders keep as a replaceable path lookup.
std::string findResourcePath(const std::string& name);

// --- modes ---------------------------------------------------------------

// Logs "setup filesystem stdio"; the remembered archive is kept.
void useStdio();
// Logs "setup filesystem irrstd". -1 (and stdio stays) when no engine file
// system is attached.
int useEngineFiles();
// Mount a ZIP data file, or a ZIP held in memory (the bytes stay owned by the
// caller and must outlive the mount). Without an engine file system the
// archive is remembered and mounted by reapplyMount. -1 after a reported
// failure.
int mountZipFile(const char* path);
int mountZipMemory(const unsigned char* bytes, size_t size);

// Called by the engine set-up once the device exists: attaches its file
// system (holding a reference) and applies the remembered mode. With null:
// stdio mode, plain. -1 when the remembered archive failed to mount.
int reapplyMount(irr::io::IFileSystem* fileSystem);
// Called before the device goes: drops the file system and returns to stdio;
// the engine's working folder goes back to the process's.
// The remembered archive stays for the next reapplyMount.
void detachEngineFiles();

// The remembered archive mode (plain, ZIP file, ZIP in memory).
FileLayerMode fileLayerMode();
// True while the engine file system serves a mounted archive.
bool archiveMounted();
