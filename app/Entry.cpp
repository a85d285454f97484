#include "app/Entry.h"

#include "app/CommandLine.h"
#include "app/EngineLink.h"
#include "app/FileChooser.h"
#include "pack/PackedArchive.h"
#include "base/Reporter.h"
#include "app/RunModes.h"
#include "app/StartupSettings.h"
#include "app/SysInit.h"
#include "app/Usage.h"
#include "platform/Display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int runTool(const CommandLine& cl)
{
    int status = 0;
    switch (cl.action) {
    case EntryAction::ConvertBinary:
        // The conversion is a check too: a scene that does not open fails it.
        status = driveSceneViewer(cl.file, cl.options);
        break;
    case EntryAction::PackDemo:
    case EntryAction::PackDemoData:
        status = toolPackDemo(cl.output, cl.input, cl.action == EntryAction::PackDemoData);
        break;
    case EntryAction::PackShaders:
        status = toolPackShaders(cl.output);
        break;
    case EntryAction::Extract:
        status = toolExtractPackedScene(veExecutablePath());
        break;
    case EntryAction::RunPacked:
        status = drivePackedDemo(veExecutablePath(), cl.options);
        break;
    case EntryAction::Help:
        std::fputs(usageText(), stdout);
        break;
    case EntryAction::Version:
        std::fputs(versionText(), stdout);
        break;
    case EntryAction::Run:
        break;
    }
    return status == 0 ? 0 : -1;
}

// Empty when `path` can be read as a file, else why not. A folder opens
// for reading on Linux and would only fail later, inside a loader, with a
// message about its size.
std::string whyNotReadable(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::strerror(errno);
    std::fclose(f);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "it is a folder, not a file";
    return {};
}

} // namespace

int vornMain(int argc, char** argv)
{
    if (veSysInit(argc, argv) != 0) {
        std::printf("veSysInit Failed\n");
        return -1;
    }

    CommandLine cl = parseCommandLine(argc, argv, hasPackedDemo(veExecutablePath()));
    if (cl.action != EntryAction::Run)
        return runTool(cl);

    if (cl.userLog) {
        setThreshold(LOG_WARN);
        disableMessageBoxes();
    }
    for (const std::string& w : cl.warnings)
        logMessage(LOG_WARN, "%s", w.c_str());

    std::string file = cl.file;
    if (!cl.hasFile) {
        if (!platformInteractive()) {
            // No one can answer the dialog: say how to name a file instead.
            std::fputs(usageText(), stdout);
            return -1;
        }
        auto chosen = chooseFile("Open Vorn file", kVornOpenFilters, kVornOpenFilterCount);
        if (!chosen)
            return -1;
        file = *chosen;
    }

    const RunMode mode = decideRunMode(file);
    if (mode == RunMode::None) {
        reportError("File format of '%s' is not supported", file.c_str());
        return -1;
    }
    // Found here, before any window opens, rather than by the driver.
    const std::string unreadable = whyNotReadable(file);
    if (!unreadable.empty()) {
        reportError("Cannot open '%s': %s", file.c_str(), unreadable.c_str());
        return -1;
    }

    // Objects and scripts run until someone ends them: a capture of one
    // would never end on a machine without anyone at it.
    if ((mode == RunMode::ObjectViewer || mode == RunMode::Script) && !cl.options.captureTarget.empty()) {
        reportError("-capture records a demo or a scene; '%s' is %s", file.c_str(),
                    mode == RunMode::Script ? "a script" : "an object");
        return -1;
    }
    // A capture renders at its own size, in a window.
    if ((mode == RunMode::DemoPlayer || mode == RunMode::SceneViewer) && !cl.options.captureTarget.empty()) {
        if (cl.options.captureWidth > 0) {
            cl.options.display.width = cl.options.captureWidth;
            cl.options.display.height = cl.options.captureHeight;
        }
        cl.options.display.windowed = 1;
        cl.options.display.vsync = 0;
    }

    const bool engineMode = mode == RunMode::ObjectViewer || mode == RunMode::SceneViewer ||
                            mode == RunMode::DemoPlayer;
    if (engineMode) {
        if (loadStartupSettings("vorn-setup.ini", veExecutableFolder().c_str(),
                                &cl.options.display, mode == RunMode::DemoPlayer) != 0)
            return -1;
        appShowEngineWindow();
    }

    // A viewer that cannot show its file (it does not load, or a capture
    // fails) ends the program with a failure status, as a demo does.
    int status = 0;
    switch (mode) {
    case RunMode::ObjectViewer:
        status = driveObjectViewer(file) == 0 ? 0 : -1;
        break;
    case RunMode::SceneViewer:
        status = driveSceneViewer(file, cl.options) == 0 ? 0 : -1;
        break;
    case RunMode::DemoPlayer:
        // A demo that cannot be loaded (no parts, broken file, failed
        // capture) ends the program with a failure status.
        status = driveDemoPlayer(file, cl.options) == 0 ? 0 : -1;
        break;
    case RunMode::Script:
        // A script that fails (syntax, run-time or command error) ends the
        // program with a failure status, its message on standard error.
        status = driveScript(file);
        break;
    default:
        break;
    }

    if (engineMode)
        appEngineTerm();
    return status;
}
