#include "shader/VeRenderer.h"

#include "app/Reporter.h"
#include "fs/FileLayer.h"
#include "shader/CVeGPUProgrammingServices.h"
#include "shader/CVeManager.h"
#include "shader/ShaderProgram.h"
#include "shader/SurfacePrograms.h"

#include <new>

namespace {
CVeManager* gManager = nullptr;
}

int veRendererSetup(irr::IrrlichtDevice* device)
{
    veRendererTerm();
    // The shader loader talks as much as the log lets through.
    setShaderVerbosity(threshold() == int(LOG_DEBUG) ? 2 : threshold() == int(LOG_INFO) ? 1 : 0);
    gManager = new (std::nothrow) CVeManager(device);
    if (!gManager) {
        logMessage(LOG_ERROR, "veRendererSetup: cannot create the engine manager");
        return -1;
    }
    if (CVeGPUProgrammingServices* gpu = gManager->compileService()) {
        std::string folder = baseFolder();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        folder += "shadersCache";
        gpu->setShaderCache(folder.c_str(), archiveMounted() ? VE_SHADER_CACHE_READ : 7);
    }
    veInstallSurfacePrograms();
    return 0;
}

void veRendererTerm()
{
    veRemoveSurfacePrograms();
    if (gManager)
        gManager->drop();
    gManager = nullptr;
}

CVeManager* veManager() { return gManager; }
