#include "engine/Engine.h"

#include "base/Reporter.h"
#include "engine/EngineHooks.h"
#include "engine/EventReceiver.h"
#include "engine/FrameCapture.h"
#include "engine/IdTable.h"
#include "engine/Input.h"
#include "engine/Music.h"
#include "engine/Window.h"
#include "fs/FileLayer.h"
#include "platform/SwapInterval.h"
#include "platform/WindowManager.h"
#include "services/JobSlots.h"
#include "surface/CVeDdsImageLoader.h"

#include <irrlicht.h>

#include <chrono>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Display settings after the -1 defaults are resolved.
struct DeviceSettings {
    int width, height, bits;
    bool fullscreen, vsync, antialias, lightPrePass;
    int stereo;
    int windowX, windowY;
};

SVeEngineContext g_ctx;
SVeJobs g_jobs; // started before the context is made, stopped first at Term
SVeEngineHooks g_hooks;
std::vector<void (*)()> g_termListeners;
bool g_engineSetUp = false;
uint32_t g_backdropColour = 0;
bool g_timerStarted = false;
std::chrono::steady_clock::time_point g_timerOrigin;
uint64_t g_frameNumber = 0;

constexpr float kDefaultNear = 0.1f;
constexpr float kDefaultFar = 1000.0f;
constexpr int kMaxWindowSide = 32767;

int onOrDefault(int value) { return value == -1 || value != 0; }

DeviceSettings resolveSettings(const SetupParams& p)
{
    DeviceSettings s;
    s.width = p.width == -1 ? 640 : p.width;
    s.height = p.height == -1 ? 480 : p.height;
    s.bits = p.bits == -1 ? 32 : p.bits;
    s.fullscreen = p.windowed == 0;
    s.vsync = onOrDefault(p.vsync);
    s.antialias = onOrDefault(p.antialias);
    s.lightPrePass = onOrDefault(p.lightPrePass);
    s.stereo = p.stereo == -1 ? 0 : p.stereo;
    s.windowX = p.windowX;
    s.windowY = p.windowY;
    return s;
}

// The device's own timer counts wall-clock time; its animators and shader
// time follow the engine clock instead. It only moves on a device tick, so
// setting it after each tick leaves it nowhere else to come from.
void syncDeviceClock()
{
    if (!g_ctx.device)
        return;
    ITimer* timer = g_ctx.device->getTimer();
    if (timer && !timer->isStopped())
        timer->setTime(Timer());
}

void hideEngineWindow() { HideWindow(); }
void showEngineWindow() { ShowWindow(); }

// The renderer's and the scenes' state go last: the listeners and the
// shutdown hook read them.
void freeSubsystemState(SVeEngineContext& ctx)
{
    SVeRendererState& rs = ctx.rendererState;
    if (rs.render && rs.freeRender)
        rs.freeRender(rs.render);
    rs.render = nullptr;
    rs.freeRender = nullptr;
    if (ctx.sceneState && ctx.freeSceneState)
        ctx.freeSceneState(ctx.sceneState);
    ctx.sceneState = nullptr;
    ctx.freeSceneState = nullptr;
}

// Releases whatever a set-up made so far; safe on a half-made context.
void releaseContext()
{
    g_ctx.ready = 0;
    setReporterWindowHooks(nullptr, nullptr);
    for (auto listener : g_termListeners)
        listener();
    if (g_hooks.shutdownRenderer && g_ctx.device)
        g_hooks.shutdownRenderer(g_ctx);
    if (g_ctx.device) {
        // The file layer's engine hooks must not outlive the device.
        detachEngineFiles();
        // The device takes the scene, the driver and the window with it.
        g_ctx.device->closeDevice();
        g_ctx.device->run();
        g_ctx.device->drop();
    }
    // Table entries are not released one by one: the device took the scene.
    for (IdTable** t : {&g_ctx.images, &g_ctx.objects, &g_ctx.lights, &g_ctx.fxEmitters,
                        &g_ctx.cameraEffects, &g_ctx.effects})
        IdTable::destroy(*t);
    freeSubsystemState(g_ctx);
    g_ctx = SVeEngineContext{};
}

int failInit(const char* text)
{
    setReason(ReasonSlot::Engine, "%s", text);
    return -1;
}

int initEngine(const DeviceSettings& s)
{
    // State made while no engine ran (its defaults read) goes too.
    freeSubsystemState(g_ctx);
    g_ctx = SVeEngineContext{};
    g_ctx.width = s.width;
    g_ctx.height = s.height;
    g_ctx.bits = s.bits;
    g_ctx.antialias = s.antialias;
    g_ctx.stereo = s.stereo;
    g_ctx.lightPrePass = s.lightPrePass;

    if (s.stereo == 1) // no 3D Vision library on this platform
        logMessage(LOG_INFO, "NvAPI_Initialize() %s\n", "Library not found");

    // The window system takes sizes as 16-bit values and ends the process on
    // a zero one; a script's Setup passes whatever it was given.
    if (s.width < 1 || s.width > kMaxWindowSide || s.height < 1 || s.height > kMaxWindowSide) {
        setReason(ReasonSlot::Engine, "fails to createDevice: invalid window size %d x %d",
                  s.width, s.height);
        return -1;
    }

    std::string why;
    if (!platformConnectDisplay(&why)) {
        setReason(ReasonSlot::Engine, "fails to createDevice: %s", why.c_str());
        return -1;
    }

    SIrrlichtCreationParameters cp;
    cp.DeviceType = EIDT_BEST;
    cp.DriverType = video::EDT_OPENGL;
    cp.WindowSize = core::dimension2d<u32>(static_cast<u32>(s.width), static_cast<u32>(s.height));
    cp.Bits = static_cast<u8>(s.bits);
    cp.ZBufferBits = 16;
    cp.Fullscreen = s.fullscreen;
    cp.Stencilbuffer = true;
    // Irrlicht 1.8 sets the swap interval through an extension it does not
    // check for, which kills the process on X servers without it (Xvfb);
    // the interval is set below once the context is current.
    cp.Vsync = false;
    // The light pre-pass renders into its own targets; multisampling the
    // back buffer would only cost.
    cp.AntiAlias = (s.antialias && !s.lightPrePass) ? 4 : 0;
    cp.HandleSRGB = false;
    cp.WithAlphaChannel = false;
    cp.Doublebuffer = true;
    cp.IgnoreInput = false;
    cp.Stereobuffer = false;
    cp.HighPrecisionFPU = false;
    cp.EventReceiver = &veEventReceiver();
    cp.WindowId = nullptr;
    cp.LoggingLevel = static_cast<ELOG_LEVEL>(threshold() < ELL_NONE ? threshold() : ELL_NONE);
    cp.DisplayAdapter = 0;
    cp.DriverMultithreaded = false;
    cp.UsePerformanceTimer = true;

    g_ctx.device = createDeviceEx(cp);
    if (!g_ctx.device)
        return failInit("fails to createDevice");

    syncDeviceClock();
    g_ctx.device->setWindowCaption(L"Vorn");

    g_ctx.driver = g_ctx.device->getVideoDriver();
    if (!g_ctx.driver)
        return failInit("fails to getVideoDriver");
    // The library as packaged here reads no DDS, the usual texture format of
    // DirectX-era meshes; every texture road goes through the driver.
    veRegisterDdsLoader(g_ctx.driver);
    // The window is reached through the driver's native handles.
    veSetWindowIcon();
    if (!s.fullscreen && s.windowX != -1 && s.windowY != -1)
        platformWindowMove(vePlatformWindow(), s.windowX, s.windowY);
    std::string swapWhy;
    if (!platformSetSwapInterval(vePlatformWindow().display, s.vsync ? 1 : 0, &swapWhy) &&
        s.vsync)
        logMessage(LOG_WARN, "vsync is off: %s", swapWhy.c_str());
    reapplyMount(g_ctx.device->getFileSystem());

    g_ctx.sceneManager = g_ctx.device->getSceneManager();
    if (!g_ctx.sceneManager)
        return failInit("fails to getSceneManager");
    g_ctx.gui = g_ctx.device->getGUIEnvironment();
    if (!g_ctx.gui)
        return failInit("fails to getGUIEnvironment");
    g_ctx.font = g_ctx.gui->getBuiltInFont();

    g_ctx.camera = g_ctx.sceneManager->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0),
                                                          core::vector3df(0, 0, 100), -1, true);
    if (!g_ctx.camera)
        return failInit("fails to create camera");
    if (g_hooks.createCameraAnimator) {
        scene::ISceneNodeAnimator* anim =
            g_hooks.createCameraAnimator(g_ctx.camera, 100.0f, 0.01f, 2);
        if (anim) {
            g_ctx.camera->addAnimator(anim);
            g_ctx.cameraAnimator = anim; // the camera holds the reference
            anim->drop();
        }
    }

    g_ctx.sceneManager->getParameters()->setAttribute(scene::ALLOW_ZWRITE_ON_TRANSPARENT, true);
    g_ctx.driver->setFog(video::SColor(0x008A517D), video::EFT_FOG_LINEAR, 2000.0f, 12000.0f,
                         0.003f, true, false);

    if (g_hooks.clearQueue2D)
        g_hooks.clearQueue2D();

    if (g_hooks.setupRenderer && g_hooks.setupRenderer(g_ctx) != 0)
        return failInit(reason(ReasonSlot::Renderer));
    if (g_hooks.setupFxEmitters && g_hooks.setupFxEmitters(g_ctx) != 0)
        return failInit("fails to init fx emitter");

    struct TableSpec { IdTable** table; int capacity; const char* failure; };
    const TableSpec tables[] = {
        {&g_ctx.images, IMAGE_TABLE_CAPACITY, "fails to create image list"},
        {&g_ctx.objects, OBJECT_TABLE_CAPACITY, "fails to create object list"},
        {&g_ctx.lights, LIGHT_TABLE_CAPACITY, "fails to create light list"},
        {&g_ctx.fxEmitters, FX_EMITTER_TABLE_CAPACITY, "fails to create fxemitter list"},
        {&g_ctx.cameraEffects, CAMERA_EFFECT_TABLE_CAPACITY, "fails to create camera shader list"},
        {&g_ctx.effects, EFFECT_TABLE_CAPACITY, "fails to create effect list"},
    };
    for (const TableSpec& t : tables) {
        *t.table = IdTable::make(t.capacity);
        if (!*t.table)
            return failInit(t.failure);
    }

    g_ctx.ready = 1;
    return 0;
}

void dropQueue2D()
{
    if (g_hooks.dropQueue2D)
        g_hooks.dropQueue2D();
}

// Begins the frame unless one is begun already; false when the driver fails.
bool beginScene(bool clear, video::SColor colour)
{
    SVeRendererState& rs = g_ctx.rendererState;
    if (rs.sceneBegun)
        return true;
    syncDeviceClock();
    if (!g_ctx.driver->beginScene(clear, clear, colour)) {
        logMessage(LOG_WARN, "beginScene failed");
        return false;
    }
    rs.sceneBegun = true;
    ++g_frameNumber;
    return true;
}

void endScene()
{
    SVeRendererState& rs = g_ctx.rendererState;
    if (!rs.sceneBegun) {
        logMessage(LOG_WARN, "endRendering called while not in Rendering");
        return;
    }
    if (g_ctx.pendingCapture) {
        const core::dimension2d<u32>& size = g_ctx.driver->getScreenSize();
        veReadBackBuffer(static_cast<int>(size.Width), static_cast<int>(size.Height),
                         *g_ctx.pendingCapture);
        g_ctx.pendingCapture = nullptr;
    }
    rs.sceneBegun = false;
    if (!g_ctx.driver->endScene())
        logMessage(LOG_WARN, "endScene failed");
}

// Minimised windows draw nothing; the frame's 2D commands and capture go.
bool frameSkipped()
{
    if (!g_ctx.device->isWindowMinimized())
        return false;
    dropQueue2D();
    g_ctx.pendingCapture = nullptr;
    g_ctx.device->yield();
    return true;
}

// A half-made engine would keep its window and workers with no one left to
// end them.
void abandonSetup()
{
    releaseContext();
    stopJobs(g_jobs);
}

} // namespace

void veSetEngineHooks(const SVeEngineHooks& hooks) { g_hooks = hooks; }
const SVeEngineHooks& veEngineHooks() { return g_hooks; }

void veAddEngineTermListener(void (*listener)())
{
    for (auto l : g_termListeners)
        if (l == listener)
            return;
    g_termListeners.push_back(listener);
}

int Setup(const SetupParams& params)
{
    if (g_engineSetUp)
        Term();

    if (startJobs(g_jobs) != 0) {
        reportErrorCodeBox(-1, "Failed to setup the thread jobs");
        return -1;
    }
    if (!params.baseFolder.empty())
        setBaseFolder(params.baseFolder.c_str());

    DeviceSettings s = resolveSettings(params);
    if (initEngine(s) != 0) {
        abandonSetup();
        reportErrorCodeBox(-1, "Setup failed: %s", reason(ReasonSlot::Engine));
        return -1;
    }
    setReporterWindowHooks(&hideEngineWindow, &showEngineWindow);

    g_backdropColour = 0;
    if (params.hideMouse != -1 && params.hideMouse != 0)
        HideMouse();
    veSetCameraRange(params.cameraNear, params.cameraFar);

    if (setupMusicSystem() != 0) {
        reportErrorCodeBox(-1, "Failed to setup music replay");
        abandonSetup();
        return -1;
    }
    g_engineSetUp = true;
    return 0;
}

void Term()
{
    if (!g_engineSetUp)
        return;
    stopJobs(g_jobs);
    termMusicSystem();
    releaseContext();
    g_engineSetUp = false;
}

bool IsSetup() { return g_engineSetUp; }

bool beginRendering()
{
    if (!g_ctx.device)
        return false;
    const bool pipeline =
        g_ctx.lightPrePass && g_hooks.lightPrePassReady && g_hooks.lightPrePassReady(g_ctx);
    video::SColor colour(g_backdropColour);
    // The light pre-pass clears its own targets.
    if (pipeline)
        colour.setAlpha(0);
    return beginScene(!pipeline, colour);
}

void Sync()
{
    if (!g_ctx.device || frameSkipped())
        return;
    const bool pipeline =
        g_ctx.lightPrePass && g_hooks.lightPrePassReady && g_hooks.lightPrePassReady(g_ctx);
    if (!beginRendering()) {
        dropQueue2D();
        g_ctx.pendingCapture = nullptr;
        return;
    }
    if (g_ctx.stereo && g_hooks.drawStereo) {
        g_hooks.drawStereo(g_ctx);
    } else if (pipeline) {
        g_hooks.drawLightPrePass(g_ctx);
    } else {
        g_ctx.sceneManager->drawAll();
        g_ctx.gui->drawAll();
        if (g_hooks.drawQueue2D)
            g_hooks.drawQueue2D();
    }
    endScene();
}

void RenderDummy()
{
    if (!g_ctx.device || frameSkipped())
        return;
    video::ITexture* target = g_ctx.driver->findTexture("DummyRenderTarget");
    if (!target) {
        logMessage(LOG_WARN, "RenderDummy: no render target \"DummyRenderTarget\"");
        return;
    }
    if (!beginScene(false, video::SColor(g_backdropColour)))
        return;
    g_ctx.driver->setRenderTarget(target, true, true, video::SColor(g_backdropColour));
    g_ctx.sceneManager->drawAll();
    g_ctx.driver->setRenderTarget(nullptr, false, false);
    g_ctx.pendingCapture = nullptr; // the back buffer holds nothing of this frame
    endScene();
}

uint64_t veFrameNumber() { return g_frameNumber; }

uint32_t Timer()
{
    // A steady clock: the wall clock can be set back or slewed while a demo
    // plays, and every part without music would then jump or run backwards.
    const auto now = std::chrono::steady_clock::now();
    if (!g_timerStarted) {
        g_timerStarted = true;
        g_timerOrigin = now;
    }
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - g_timerOrigin).count());
}

void Sleep(uint32_t ms)
{
    if (g_ctx.device)
        g_ctx.device->sleep(ms);
}

bool deviceRun()
{
    if (!g_ctx.device)
        return false;
    const bool running = g_ctx.device->run();
    syncDeviceClock();
    return running;
}

SVeEngineContext& veContext() { return g_ctx; }
IrrlichtDevice* veDevice() { return g_ctx.device; }
CThreadPoolMgr* veJobPool() { return g_jobs.pool.get(); }
video::IVideoDriver* veDriver() { return g_ctx.driver; }
scene::ISceneManager* veSceneManager() { return g_ctx.sceneManager; }
scene::ICameraSceneNode* veCamera() { return g_ctx.camera; }

uint32_t veBackdropColour() { return g_backdropColour; }
void veSetBackdropColour(uint32_t argb) { g_backdropColour = argb; }

void veSetCameraRange(float nearValue, float farValue)
{
    if (nearValue == farValue) {
        nearValue = kDefaultNear;
        farValue = kDefaultFar;
    }
    if (!g_ctx.camera)
        return;
    g_ctx.camera->setNearValue(nearValue);
    g_ctx.camera->setFarValue(farValue);
}

void veCameraRange(float* nearValue, float* farValue)
{
    float n = kDefaultNear, f = kDefaultFar;
    if (g_ctx.camera) {
        n = g_ctx.camera->getNearValue();
        f = g_ctx.camera->getFarValue();
    }
    if (nearValue)
        *nearValue = n;
    if (farValue)
        *farValue = f;
}
