#include "app/EngineLink.h"

#include "app/Reporter.h"
#include "fs/FileLayer.h"

int appEngineSetup(const SetupParams& params)
{
    setReason(ReasonSlot::Engine, "the engine is not available in this build yet");
    reportErrorCodeBox(-1, "Setup failed: %s", reason(ReasonSlot::Engine));
    return -1;
}

void appEngineTerm() {}

void appShowEngineWindow() {}

void appSetBaseFolder(const char* folder) { setBaseFolder(folder); }

std::string appFindResourceFile(const char* name) { return findResourceFile(name); }
