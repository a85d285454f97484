#include "app/EngineLink.h"

#include "app/Reporter.h"

#include <cstdio>

namespace {

std::string g_baseFolder;

bool opens(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

int appEngineSetup(const SetupParams& params)
{
    setReason(ReasonSlot::Engine, "the engine is not available in this build yet");
    reportErrorCodeBox(-1, "Setup failed: %s", reason(ReasonSlot::Engine));
    return -1;
}

void appEngineTerm() {}

void appShowEngineWindow() {}

void appSetBaseFolder(const char* folder) { g_baseFolder = folder ? folder : ""; }

std::string appFindResourceFile(const char* name)
{
    std::string n = name ? name : "";
    if (opens(n))
        return n;
    if (!g_baseFolder.empty() && opens(g_baseFolder + n))
        return g_baseFolder + n;
    return n;
}
