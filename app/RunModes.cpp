#include "app/RunModes.h"

#include "app/PackedDemoRun.h"
#include "app/SysInit.h"
#include "base/Reporter.h"
#include "demo/DemoRunner.h"
#include "mesh/ObjectViewer.h"
#include "pack/ExtractScene.h"
#include "pack/PackDemo.h"
#include "scene/SceneViewer.h"

namespace {

int notAvailable(const char* what, const std::string& path)
{
    reportError("%s is not available in this build yet ('%s')", what, path.c_str());
    return -1;
}

} // namespace

int driveObjectViewer(const std::string& path) { return veRunObjectViewer(path); }

static_assert(OPT_SAVE_BINARY == VE_VIEW_SAVE_BINARY && OPT_BINARY_ONLY == VE_VIEW_BINARY_ONLY &&
              OPT_PAUSED == VE_VIEW_PAUSED && OPT_FRAMESTART == VE_VIEW_FRAMESTART && OPT_RIDE == VE_VIEW_RIDE &&
              OPT_MUSIC == VE_VIEW_MUSIC && OPT_SYNCUPDATE == VE_VIEW_SYNCUPDATE &&
              OPT_NOIDLEINACTIVE == VE_VIEW_NOIDLEINACTIVE,
              "the scene viewer reads the command line's option bits");

int driveSceneViewer(const std::string& path, const CommandLineOptions& options)
{
    SVeViewerOptions viewer;
    viewer.flags = options.flags;
    viewer.startFrame = options.startFrame;
    viewer.rideSpeed = options.rideSpeed;
    viewer.rideOptions = options.rideOptions;
    if (!options.captureTarget.empty())
        return captureScene(path, viewer, options.captureTarget, options.captureFps);
    return runSceneViewer(path, viewer);
}

int driveDemoPlayer(const std::string& path, const CommandLineOptions& options)
{
    DemoRunOptions run;
    run.captureTarget = options.captureTarget;
    run.captureFps = options.captureFps;
    return veRunDemo(path.c_str(), run);
}

int drivePackedDemo(const std::string& executablePath, const CommandLineOptions& options)
{
    return runPackedDemo(executablePath, options);
}

int driveScript(const std::string& path) { return notAvailable("Running scripts", path); }

int toolPackDemo(const std::string& output, const std::string& input, bool dataFile)
{
    return packDemo(output, input, dataFile, veExecutablePath());
}

int toolPackShaders(const std::string& output) { return packShaders(output, veExecutablePath()); }

int toolExtractPackedScene(const std::string& executablePath)
{
    return extractPackedScene(executablePath);
}
