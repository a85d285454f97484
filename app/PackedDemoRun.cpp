#include "app/PackedDemoRun.h"

#include "app/EngineLink.h"
#include "app/RunModes.h"
#include "app/StartupSettings.h"
#include "app/SysInit.h"
#include "base/Reporter.h"
#include "fs/FileLayer.h"
#include "pack/PackedArchive.h"

#include <zip.h>

#include <vector>

namespace {

// The archive's bytes: the mount reads them for as long as the program runs.
std::vector<unsigned char>& archiveBytes()
{
    static std::vector<unsigned char> bytes;
    return bytes;
}

bool holds(zip_t* za, const char* name) { return zip_name_locate(za, name, ZIP_FL_NOCASE) >= 0; }

// Which fixed entry the archive holds; -1 after a report when neither.
int whatToRun(const SVePackedArchive& found, const std::vector<unsigned char>& bytes, bool& demo)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* za = nullptr;
    if (found.kind == PackedArchiveKind::Resource) {
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
        if (!za && src)
            zip_source_free(src);
    } else {
        int code = 0;
        za = zip_open(found.file.c_str(), ZIP_RDONLY, &code);
        zip_error_set(&error, code, 0);
    }
    if (!za) {
        reportError("The packed demo in '%s' is damaged: %s", found.file.c_str(),
                    zip_error_strerror(&error));
        zip_error_fini(&error);
        return -1;
    }
    zip_error_fini(&error);
    demo = holds(za, VE_PACKED_DEMO_ENTRY);
    const bool scene = holds(za, VE_PACKED_SCENE_ENTRY);
    zip_discard(za);
    if (!demo && !scene) {
        reportError("The packed archive in '%s' holds neither %s nor %s: nothing to run",
                    found.file.c_str(), VE_PACKED_DEMO_ENTRY, VE_PACKED_SCENE_ENTRY);
        return -1;
    }
    return 0;
}

} // namespace

int runPackedDemo(const std::string& executablePath, const CommandLineOptions& options)
{
    const SVePackedArchive found = findPackedArchive(executablePath);
    std::vector<unsigned char>& bytes = archiveBytes();
    bool demo = false;
    if (found.kind == PackedArchiveKind::DataFile) {
        std::string problem;
        if (checkZipFile(found.file, problem) != 0) {
            reportError("The packed demo in '%s' is damaged: %s", found.file.c_str(),
                        problem.c_str());
            return -1;
        }
    } else if (readPackedArchive(found, bytes) != 0) {
        return -1;
    }
    if (whatToRun(found, bytes, demo) != 0)
        return -1;

    // Applied by the engine set-up once the device exists; the settings file
    // is read before that, from disk beside the program.
    const int mounted = found.kind == PackedArchiveKind::Resource
                            ? mountZipMemory(bytes.data(), bytes.size())
                            : mountZipFile(found.file.c_str());
    if (mounted != 0)
        return -1;
    // A capture renders at its own size, in a window, and asks nothing: it
    // runs where no one may be there to answer the display dialog.
    DisplaySettings display = options.display;
    const bool capture = !options.captureTarget.empty();
    if (capture) {
        if (options.captureWidth > 0) {
            display.width = options.captureWidth;
            display.height = options.captureHeight;
        }
        display.windowed = 1;
        display.vsync = 0;
    }
    if (loadStartupSettings("vorn-setup.ini", veExecutableFolder().c_str(), &display, !capture) !=
        0)
        return -1;
    int result = -1;
    if (!archiveMounted()) {
        reportError("The packed demo in '%s' could not be mounted", found.file.c_str());
    } else {
        appShowEngineWindow();
        if (demo) {
            result = driveDemoPlayer(VE_PACKED_DEMO_ENTRY, options);
            if (result != 0)
                reportError("The demo packed in '%s' failed to play", found.file.c_str());
        } else {
            CommandLineOptions sceneOptions; // every option clear but the capture
            sceneOptions.flags = 0;
            sceneOptions.captureTarget = options.captureTarget;
            sceneOptions.captureFps = options.captureFps;
            result = driveSceneViewer(VE_PACKED_SCENE_ENTRY, sceneOptions);
        }
    }
    appEngineTerm();
    return result;
}
