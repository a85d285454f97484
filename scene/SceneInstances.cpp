/*
 * Turns loaded scene models into engine objects, lights, particle emitters and camera effects, and
 * replays their animation into the engine. Scenes live in numbered slots, and an element's engine
 * id is the slot's first id for that kind plus its index in the scene. Loading clears the slot,
 * makes objects before the emitters that may use their meshes, and leaves the result hidden.
 * Showing applies the scene's settings, and setting a time samples the model and sends the values.
 * A live update compares the old and new models and rebuilds what differs. Remembered switch
 * states keep unchanged "off" values from being sent again.
 */
#include "scene/SceneInstances.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "fs/FileLayer.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CVeLights.h"
#include "scene/CameraCommands.h"
#include "scene/SceneEffectHooks.h"
#include "scene/SceneQueries.h"
#include "scene/SceneReader.h"
#include "surface/SurfaceRecord.h"
#include "surface/TextureLoading.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Post-processing switches in the order the entry remembers them.
enum SentSetting { SENT_GLOW, SENT_STREAK, SENT_DOF, SENT_ADVANCED_DOF, SENT_BLOOM, SENT_SSAO, SENT_SHADOW,
                   SENT_REFLECTION, SENT_COUNT };

// One slot of the scene table. An unused slot has inUse false and no scene, while a slot in use
// owns its model, so code that got the entry through entry() may dereference scene.
struct SceneEntry {
    bool inUse = false;
    // An extra is drawn relative to the camera: its objects are locked to it and its positions
    // have the camera's subtracted. It makes no lights or camera effects of its own and does not
    // move the camera.
    bool isExtra = false;
    // Engine ids are these bases plus the scene index, so with firstObject 100 the scene's object
    // 3 is engine object 103. The caller picks the bases, and nothing here checks that the ranges
    // of two scenes stay apart.
    int firstObject = 0, firstLight = 0, firstFxEmitter = 0, firstCameraEffect = 0;
    std::unique_ptr<SVeScene> scene;
    std::string folder;
    // Whether each camera effect is switched on at present, so that the enable hook is called on a
    // change and not once per frame.
    bool cameraEffectOn[VE_SCENE_CAMERA_EFFECTS_MAX] = {};
    // The switch state last sent for each SentSetting. clearSent() fills it with -1, which equals
    // neither 0 nor 1 and so forces the next frame to send.
    int lastSent[SENT_COUNT] = {};
    // The first frame as it was when the scene was loaded. A live update leaves it alone, and
    // sendObjects() uses the difference to the current first frame to shift skinned animation.
    int firstFrameAtLoad = 0;
    // The time of the previous setSceneTime() call in milliseconds. It keeps repeated calls at
    // time 0 from resetting the emitters again and again.
    int lastTime = -1;
    // Per object of the scene: the mesh file it was made from ("" without
    // geometry) and its surface records, kept to spare allocations per frame.
    std::vector<std::string> meshNames;
    // Filled by setupSurfaces() with names and values. Later frames overwrite the values alone, so
    // the texture and shader names stay as they were made. An empty inner list means there is
    // nothing to update.
    std::vector<std::vector<SVeSurfaceRecord>> surfaces;
};

} // namespace

// The live scenes of one run of the engine, kept by the engine context and
// freed with it: the next run starts with none (what they made went with
// the old run's tables).
struct SVeSceneState {
    // Indexed by the scene number that callers pass in. Slots are reused in place, so a pointer
    // from entry() stays valid while its contents are replaced.
    SceneEntry scenes[VE_SCENES_MAX];
    SVeSceneUpdateReport updateReport;
    // Scratch for one object's surfaces at a time; sized on first use.
    std::vector<SVeSurfaceValues> surfaceValues;
    // Textures that are nowhere to be found and meshes that failed, during
    // one load: each is reported once per load, not by every user.
    std::set<std::string> missingTextures;
    // Holds mesh names as the scene gives them. instantiateObject() skips a name found here, so a
    // broken mesh with ten users is tried and reported once. A live update clears it to give the
    // mesh another chance.
    std::set<std::string> failedMeshes;
};

namespace {

// What the program sets up around the engine, whichever run is on.
VeSceneProgress g_progress = nullptr;
void* g_progressData = nullptr;
// Switches on messages about objects and emitters that could not be made. Other reports, such as
// missing textures or an unsupported nozzle, go out whatever this says.
bool g_errorReports = false;
SVeSceneEmitterHooks g_emitters;
SVeSceneCameraEffectHooks g_cameraEffects;

// Handed to the engine context as a function pointer, so the context can free the state through it
// when the run ends.
void freeState(SVeSceneState* s) { delete s; }

// Creates the state on first use and registers its deleter with the context at the same moment.
// References taken from it last only as long as the context's current run, so they must not be
// kept in globals.
SVeSceneState& state()
{
    SVeEngineContext& ctx = veContext();
    if (!ctx.sceneState) {
        ctx.sceneState = new SVeSceneState;
        ctx.freeSceneState = freeState;
    }
    return *ctx.sceneState;
}

// The common gate for scene numbers: out-of-range numbers and empty slots both give null. Callers
// test the result once and may then rely on the scene pointer.
SceneEntry* entry(int n)
{
    if (n < 0 || n >= VE_SCENES_MAX)
        return nullptr;
    SceneEntry& e = state().scenes[n];
    return e.inUse ? &e : nullptr;
}

// Clamps to 0..255 and truncates, so 0.5 becomes 127.
unsigned toByte(float v)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as 0 and never reaches the conversion to an integer.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return unsigned(v * 255.0f);
}

// Packs red into the high byte: (1, 0.5, 0) gives 0xFF7F00. Clamping each channel first keeps a
// bright value from spilling into its neighbour.
unsigned toRgb(float r, float g, float b) { return (toByte(r) << 16) | (toByte(g) << 8) | toByte(b); }

std::string meshFileName(const SVeScene& s, int i)
{
    char name[260];
    objectMeshFileName(s, i, name, sizeof name);
    return name;
}

// Accepts a leading slash of either kind or a colon as second character, as in "c:/a". A single
// character has no second one to test, hence the size check.
bool isAbsolute(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// A file named by the scene is looked for beside the scene first, then by
// the engine's resource search.
std::string besideScene(const std::string& folder, const std::string& name)
{
    // These names go through unchanged: there is no folder to put in front, or the name already
    // says where the file is. An empty name must stay empty, or it would turn into the folder
    // itself.
    if (folder.empty() || name.empty() || isAbsolute(name))
        return name;
    std::string joined = folder;
    if (joined.back() != '/' && joined.back() != '\\')
        joined += '/';
    joined += name;
    // When the joined file does not exist the bare name is returned, not an error, so the later
    // loader can still find it by its own search. With folder "scenes" and name "a.x" the first
    // try is "scenes/a.x".
    return fileExists(joined.c_str()) ? joined : name;
}

// ---- surfaces -------------------------------------------------------------

void copyValues(const SVeSurfaceValues& from, SVeSurfaceRecord& to)
{
    // Bounded by both slot counts because the two structures have their own array sizes. This part
    // runs per frame, so it copies plain values and leaves the image names alone.
    for (int k = 0; k < VE_SURFACE_SLOTS && k < VE_SURFACE_SLOT_COUNT; ++k) {
        const SVeSlotValue& a = from.slots[k];
        SVeSurfaceSlotValue& b = to.slots[k];
        b.kind = VeSlotKind(a.kind);
        std::memcpy(b.value, a.value, sizeof b.value);
        b.intValue = a.intValue;
        b.projection = a.textureProjection;
        b.colorSpace = a.textureColorSpace;
    }
    // Resizing to an unchanged count keeps the elements, and with them the parameter names that
    // copyNames() stored. That is why copyNames() can run first and this function can be repeated
    // each frame.
    to.shader.params.resize(size_t(from.paramCount));
    for (int k = 0; k < from.paramCount; ++k) {
        SVeSurfaceShaderParam& p = to.shader.params[size_t(k)];
        p.vector = from.params[k].vector;
        std::memcpy(p.value, from.params[k].value, sizeof from.params[k].value);
    }
}


// Gives the path to store for a slot, or an empty string when neither the direct path nor the
// texture search finds a file. An empty result leaves the slot without an image and does not stop
// the object from being made.
std::string textureBesideScene(const std::string& folder, const char* name, int slot)
{
    std::string path = besideScene(folder, name);
    // Reflection images may name a cube map by its faces' base name.
    if (path.empty() || slot == VE_SLOT_REFLECTIONIMAGE || fileExists(path.c_str()) ||
        fileExists(veFindTexture(path).c_str()))
        return path;
    // insert() tells whether the path is new to the set, so the second user of the same missing
    // texture stays silent. The set is keyed by the resolved path, while the message shows the
    // name as the scene wrote it.
    if (state().missingTextures.insert(path).second)
        reportError("The texture '%s' cannot be found", name);
    return std::string();
}

// Names, textures and the shader are taken once, when the surfaces are made.
void copyNames(const SVeSurfaceValues& from, SVeSurfaceRecord& to, const std::string& folder)
{
    to.name = from.name;
    for (int k = 0; k < VE_SURFACE_SLOTS && k < VE_SURFACE_SLOT_COUNT; ++k)
        to.slots[k].image = textureBesideScene(folder, from.slots[k].textureImage, k);
    to.shader.present = from.hasShader;
    to.shader.file = besideScene(folder, from.shaderFile);
    to.shader.vertexFunction = from.vertexFunction;
    to.shader.pixelFunction = from.pixelFunction;
    to.shader.params.resize(size_t(from.paramCount));
    for (int k = 0; k < from.paramCount; ++k)
        to.shader.params[size_t(k)].name = from.params[k].name;
}

int surfaceCountOf(const SVeScene& s, int i)
{
    // The one place that caps the surface count. Comparisons between models use it too, so both
    // sides are cut in the same way.
    return std::min(objectSurfaceCount(s, i), VE_SCENE_SURFACES_MAX);
}

// Fills the shared scratch list and returns how many surfaces objectSurfaces() reported. The
// values hold until the next call for another object, so callers copy them out straight away.
int querySurfaces(const SVeScene& s, int i, double t)
{
    const int count = surfaceCountOf(s, i);
    std::vector<SVeSurfaceValues>& values = state().surfaceValues;
    // The list grows and is not shrunk, so it may hold entries left over from a larger object.
    // Read only as many as the returned count.
    if (values.size() < size_t(count))
        values.resize(size_t(count));
    return objectSurfaces(s, i, t, values.data(), count);
}

// Builds the surface records of a newly made object from the values at time 0 and hands them to
// the engine. It needs meshNames[i] and surfaces[i] to exist, and does nothing if the object was
// not created.
void setupSurfaces(SceneEntry& e, int i, int id)
{
    CVeObjects* objects = veObjects();
    SVeObject* o = objects ? objects->find(id) : nullptr;
    if (!o)
        return;
    const SVeScene& s = *e.scene;
    // Bit 1 (value 2) of the shadow options decides whether the object casts shadows: options 2
    // and 3 cast, 0 and 1 do not.
    o->castsShadows = (objectShadowOptions(s, i) & 2) != 0;
    const int total = objectSurfaceCount(s, i);
    if (total > VE_SCENE_SURFACES_MAX)
        reportError("The object id=%d '%s' numSurfaces=%d > NOF_SURFACE_MAX=%d. Will result in corruption", id,
                    e.meshNames[size_t(i)].c_str(), total, VE_SCENE_SURFACES_MAX);
    const int n = querySurfaces(s, i, 0);
    const std::vector<SVeSurfaceValues>& values = state().surfaceValues;
    std::vector<SVeSurfaceRecord>& records = e.surfaces[size_t(i)];
    records.assign(size_t(n), SVeSurfaceRecord());
    for (int k = 0; k < n; ++k) {
        // Names come before values here. Both resize the parameter list to the same count, so the
        // second call does not lose what the first one stored.
        copyNames(values[size_t(k)], records[size_t(k)], e.folder);
        copyValues(values[size_t(k)], records[size_t(k)]);
    }
    objects->setObjectSurfaces(id, n, records.data(), 0.0f);
}

// Refreshes the surface values for one frame while keeping the textures and shader chosen at
// set-up.
void updateSurfaces(SceneEntry& e, int i, int id, double t)
{
    std::vector<SVeSurfaceRecord>& records = e.surfaces[size_t(i)];
    if (records.empty())
        return;
    // Limited to the records made at set-up, since an extra surface would have no names or
    // textures. If the query returns fewer, the remaining records are not sent.
    const int n = std::min(querySurfaces(*e.scene, i, t), int(records.size()));
    const std::vector<SVeSurfaceValues>& values = state().surfaceValues;
    for (int k = 0; k < n; ++k)
        copyValues(values[size_t(k)], records[size_t(k)]);
    // Scene time is in milliseconds and the surfaces take seconds, so 1500 becomes 1.5.
    veObjects()->setObjectSurfaces(id, n, records.data(), float(t / 1000.0));
}

// ---- objects ----------------------------------------------------------------


void instantiateObject(SceneEntry& e, int i, int id, bool reuse)
{
    CVeObjects* objects = veObjects();
    const std::string name = e.meshNames[size_t(i)];
    if (state().failedMeshes.count(name))
        return;
    // Looks for a live object with the same folder and mesh name, in this scene or another, to
    // avoid reading the file twice. If objects 0 and 3 share a mesh and firstObject is 100, object
    // 100 is loaded and 103 is made from it.
    const int found = findSceneObjectByMesh(e.folder.c_str(), name.c_str());
    // Finding the object's own id is no use as a source, because an object cannot be copied from
    // itself, so that case loads from the file as well.
    if (found < 0 || found == id) {
        objects->LoadObject(besideScene(e.folder, name).c_str(), id);
    } else if (reuse) {
        objects->InstanceObject(id, found);
    } else {
        objects->CloneObject(id, found);
    }
    // The calls above are not asked for a result. Whether the object exists afterwards is the test
    // of success, and it covers loading, instancing and cloning alike.
    if (!objects->ObjectExist(id)) {
        state().failedMeshes.insert(name);
        if (g_errorReports)
            reportError("The object id=%d '%s' cannot be loaded", id, name.c_str());
    }
}

// Creates the engine object and then its surfaces. When creation failed it returns quietly,
// leaving the surface list as it was, and later per-frame code skips the id.
void makeObject(SceneEntry& e, int i, bool reuse)
{
    const int id = e.firstObject + i;
    instantiateObject(e, i, id, reuse);
    CVeObjects* objects = veObjects();
    if (!objects->ObjectExist(id))
        return;
    setupSurfaces(e, i, id);
    if (e.isExtra)
        objects->LockObjectOn(id);
}

// Takes the model as a parameter because during a live update the entry already holds the new one,
// while the objects to delete are those of the old one.
void deleteObjects(SceneEntry& e, const SVeScene& s)
{
    CVeObjects* objects = veObjects();
    if (!objects)
        return;
    for (int i = 0; i < objectCount(s); ++i)
        if (!objectHasNoGeometry(s, i))
            objects->DeleteObject(e.firstObject + i);
}

// ---- lights -----------------------------------------------------------------

void setLightFromScene(const SVeScene& s, int i, int id)
{
    CVeLights* lights = veLights();
    if (!lights || !lights->find(id))
        return;
    const int type = lightType(s, i);
    if (type == 0) {
        lights->SetDirectionalLight(id, 0, 0, 1);
    } else if (type == 2) {
        const SVeConeAngles cone = lightConeAngles(s, i, 0);
        // The scene gives the full cone and the width of its soft edge, while the engine call
        // takes inner and outer angle. A cone of 40 with an edge of 10 becomes 30 and 40.
        lights->SetSpotLight(id, cone.cone - cone.edge, cone.cone);
    } else {
        const SVeFloat3 p = lightTransform(s, i, VE_TRANSFORM_POSITION, 0);
        lights->SetPointLight(id, p.v[0], p.v[1], p.v[2]);
    }
    // A light without falloff gets a huge range so that distance does not cut it off. sendLights()
    // leaves the range of such a light alone, so this value lasts.
    lights->SetLightRange(id, lightFalloff(s, i) != 0 ? lightRange(s, i, 0) : 10000000.0f);
    const SVeFloat3 c = lightColor(s, i, 0);
    const float intensity = lightIntensity(s, i, 0);
    // The packed colour is multiplied by intensity and clamped, so intensity 2 turns 0.75 into a
    // full 255. The raw colour and the intensity are therefore also sent apart, which keeps what
    // the clamp loses.
    lights->ColorLight(id, toRgb(c.v[0] * intensity, c.v[1] * intensity, c.v[2] * intensity));
    lights->SetLightRawColor(id, c.v[0], c.v[1], c.v[2]);
    lights->SetLightIntensity(id, intensity);
    const int shadowType = lightShadowType(s, i);
    lights->SetLightShadow(id, shadowType == 2 ? 1 : 0);
    if (shadowType != 0) {
        const SVeFloat3 sc = lightShadowColor(s, i);
        lights->ColorLightShadow(id, toRgb(sc.v[0], sc.v[1], sc.v[2]));
        lights->SetShadowMapSize(id, lightShadowMapSize(s, i));
        lights->SetShadowMapFuzz(id, lightShadowMapFuzziness(s, i));
    }
}

void makeLights(SceneEntry& e)
{
    CVeLights* lights = veLights();
    if (!lights || e.isExtra)
        return;
    for (int i = 0; i < lightCount(*e.scene); ++i) {
        const int id = e.firstLight + i;
        // A light is set up only when MakeLight() returned 0, so after any other result the light
        // under that id keeps its settings.
        if (lights->MakeLight(id) == 0)
            setLightFromScene(*e.scene, i, id);
    }
}

void deleteLights(SceneEntry& e)
{
    CVeLights* lights = veLights();
    if (!lights || e.isExtra || !e.scene)
        return;
    for (int i = 0; i < lightCount(*e.scene); ++i)
        lights->DeleteLight(e.firstLight + i);
}

// ---- fx emitters --------------------------------------------------------------

bool emittersAvailable() { return g_emitters.exists != nullptr; }

// Returns 0 when the emitter exists afterwards and -1 otherwise. The exists hook is called without
// a test, so callers must have checked emittersAvailable(). Objects must already be made, since
// some emitters take their shape from a mesh.
int makeEmitter(SceneEntry& e, int i, int id)
{
    const SVeScene& s = *e.scene;
    const char* image = emitterImageFile(s, i);
    if (!*image) {
        if (g_errorReports)
            reportError("fxemitter id=%d : image file='%s' not set", id, image);
        return -1;
    }
    const int type = emitterType(s, i), nozzle = emitterNozzle(s, i);
    int source = -1;
    // Type 1, and type 0 with nozzle 2, 3 or 5, emit from a mesh. The source is the first object
    // that bears the emitter's name and was really created; an object that failed to load is
    // passed over.
    if (type == 1 || (type == 0 && (nozzle == 2 || nozzle == 3 || nozzle == 5))) {
        CVeObjects* objects = veObjects();
        for (int k = 0; k < objectCount(s) && source < 0; ++k)
            if (std::strcmp(objectName(s, k), emitterName(s, i)) == 0 && objects &&
                objects->ObjectExist(e.firstObject + k))
                source = e.firstObject + k;
        if (source < 0)
            reportError("fxemitter mesh id=%d image file='%s' cannot find object ", id, image);
    }
    const SVeFloat3 size = emitterGeneratorSize(s, i);
    // Makes nothing when the source object or the hook is missing. The existence test at the end
    // then turns that into the -1 result, so the branches below need no error paths of their own.
    auto fromSource = [&](int (*make)(int, const char*, int)) {
        if (source >= 0 && make)
            make(id, image, source);
    };
    if (type == 1) {
        fromSource(g_emitters.makeMeshStatic);
    } else if (type == 0) {
        switch (nozzle) {
        case 0:
            if (g_emitters.makeBox)
                g_emitters.makeBox(id, image, size.v[0], size.v[1], size.v[2]);
            break;
        case 1:
            if (g_emitters.makeSphere)
                g_emitters.makeSphere(id, image, size.v[0], size.v[1], size.v[2]);
            break;
        case 2: fromSource(g_emitters.makeMeshVertices); break;
        case 3: fromSource(g_emitters.makeMeshNormal); break;
        case 5: fromSource(g_emitters.makeMeshSurface); break;
        default:
            reportError("Unsupported Nozzle type %d for fxemitter id=%d (image file='%s')", nozzle, id, image);
            break;
        }
    }
    // Catches unsupported types, missing hooks and failed creation in one place, because none of
    // the branches above returns early.
    if (!g_emitters.exists(id)) {
        if (g_errorReports)
            reportError("The fxemitter id=%d (image file='%s') cannot be created", id, image);
        return -1;
    }
    return 0;
}

void makeEmitters(SceneEntry& e)
{
    const int count = emitterCount(*e.scene);
    if (count == 0)
        return;
    // Warns once with the total and not once per emitter. A scene without emitters has already
    // returned, so it causes no warning.
    if (!emittersAvailable()) {
        logMessage(LOG_WARN, "The scene's %d fx emitters are not shown: this build has no particle system", count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int id = e.firstFxEmitter + i;
        // A failed emitter is skipped and the rest are still made. Its id stays unused, so later
        // ids do not move and the base-plus-index rule holds.
        if (makeEmitter(e, i, id) != 0)
            continue;
        if (g_emitters.setFromScene)
            g_emitters.setFromScene(*e.scene, i, id);
        if (e.isExtra && g_emitters.lockToCamera)
            g_emitters.lockToCamera(id);
    }
}

// Accepts a null operation and then does nothing, which lets callers pass an optional hook
// straight in. The number of emitters comes from the entry's current model, so a live update
// removes the old ones with its own loop.
void forEachEmitter(SceneEntry& e, void (*op)(int))
{
    if (!emittersAvailable() || !op || !e.scene)
        return;
    for (int i = 0; i < emitterCount(*e.scene); ++i)
        if (g_emitters.exists(e.firstFxEmitter + i))
            op(e.firstFxEmitter + i);
}

// ---- camera effects -------------------------------------------------------------

void makeCameraEffects(SceneEntry& e)
{
    if (e.isExtra)
        return;
    const int count = processingPostFilterCount(*e.scene);
    if (count > 0 && !g_cameraEffects.make) {
        logMessage(LOG_WARN, "The scene's %d camera shaders are not shown: this build has no post-processing",
                   count);
        return;
    }
    for (int k = 0; k < count; ++k) {
        // Effects past the limit have no place in cameraEffectOn. Each of them is reported and
        // skipped, and the loop goes on so that every one gets its message.
        if (k >= VE_SCENE_CAMERA_EFFECTS_MAX) {
            reportError("Camera shader i=%d > max %d camera shaders", k, VE_SCENE_CAMERA_EFFECTS_MAX);
            continue;
        }
        const char* file = "";
        // Only the shader's file name is wanted here, so no parameter array is passed. The
        // parameters are sent per frame by sendCameraEffects().
        processingPostFilter(*e.scene, k, 0, &file, nullptr);
        const int id = e.firstCameraEffect + k;
        const std::string path = besideScene(e.folder, file);
        g_cameraEffects.make(id, path.c_str());
        if (!g_cameraEffects.exists || !g_cameraEffects.exists(id))
            logMessage(LOG_INFO, "The camera shader id=%d file='%s' cannot be loaded", k, file);
    }
}

// Switches off the effects that are on and forgets their state, so that the next active frame
// enables them again. Without the reset, sendCameraEffects() would take them for still enabled.
void cameraEffectsOff(SceneEntry& e)
{
    for (int k = 0; k < VE_SCENE_CAMERA_EFFECTS_MAX; ++k) {
        if (e.cameraEffectOn[k] && g_cameraEffects.enable)
            g_cameraEffects.enable(e.firstCameraEffect + k, false);
        e.cameraEffectOn[k] = false;
    }
}

// Switching off comes before removal, while the ids still refer to effects. The model is a
// parameter for the same reason as in deleteObjects(): the count must be that of the scene which
// made them.
void deleteCameraEffects(SceneEntry& e, const SVeScene& s)
{
    cameraEffectsOff(e);
    if (e.isExtra || !g_cameraEffects.remove)
        return;
    const int count = std::min(processingPostFilterCount(s), VE_SCENE_CAMERA_EFFECTS_MAX);
    for (int k = 0; k < count; ++k)
        g_cameraEffects.remove(e.firstCameraEffect + k);
}

// ---- per frame ------------------------------------------------------------------

void clearSent(SceneEntry& e)
{
    for (int& v : e.lastSent)
        v = -1;
}

// Sends an effect switch when it changed; its values go while it is on.
void sendEffect(SceneEntry& e, int slot, int effect, int on, const float* values, int count, bool sendWhenOn)
{
    SVePostEffect& target = veContext().postSettings.effects[effect];
    if (on != e.lastSent[slot] || (sendWhenOn && on)) {
        target.on = on;
        if (on)
            for (int k = 0; k < count && k < 12; ++k)
                target.values[k] = values[k];
        e.lastSent[slot] = on;
    }
}

// Sends the screen effects for one frame. The value queries are skipped for effects that are off;
// the default-built values then serve just to fill the arrays, since sendEffect() copies none of
// them when off.
void sendPostProcessing(SceneEntry& e, double t)
{
    const SVeScene& s = *e.scene;
    const int glow = processingGlowEffect(s) != 0;
    // Glow writes its intensity and radius even in the call that switches it off, unlike the
    // effects that go through sendEffect().
    if (glow != e.lastSent[SENT_GLOW] || glow) {
        SVePostEffect& g = veContext().postSettings.effects[VE_POST_GLOW];
        g.on = glow;
        g.values[0] = processingGlowIntensity(s, t);
        g.values[1] = processingGlowRadius(s, t);
        e.lastSent[SENT_GLOW] = glow;
    }
    const int streak = processingStreakEnable(s) != 0;
    const SVeStreakValues sv = streak ? processingStreakValues(s, t) : SVeStreakValues();
    const float streakValues[] = {sv.glowMin, sv.colorKey[0], sv.colorKey[1], sv.colorKey[2], sv.colorKeyMatch,
                                  sv.colorize[0], sv.colorize[1], sv.colorize[2], sv.attenuation, sv.angleDegrees,
                                  sv.compose};
    sendEffect(e, SENT_STREAK, VE_POST_STREAK, streak, streakValues, 11, true);
    const int bloom = processingBloomEnable(s) != 0;
    const SVeBloomValues bv = bloom ? processingBloomValues(s, t) : SVeBloomValues();
    const float bloomValues[] = {bv.specularMin, bv.compose};
    sendEffect(e, SENT_BLOOM, VE_POST_BLOOM, bloom, bloomValues, 2, true);
    const int ssao = processingSsaoEnable(s) != 0;
    const SVeSsaoValues av = ssao ? processingSsaoValues(s, t) : SVeSsaoValues();
    const float ssaoValues[] = {av.distanceReach, av.maxDepthDecline, av.depthAliasingEpsilon, av.outputMultiplier};
    sendEffect(e, SENT_SSAO, VE_POST_SSAO, ssao, ssaoValues, 4, true);
    const int shadow = processingShadowEnable(s) != 0;
    const float shadowValues[] = {shadow ? processingShadowEpsilon(s, t) : 0.0f};
    sendEffect(e, SENT_SHADOW, VE_POST_SHADOW, shadow, shadowValues, 1, true);
    const int reflection = processingReflectionEnable(s) != 0;
    const SVeReflectionValues rv = reflection ? processingReflectionValues(s, t) : SVeReflectionValues();
    const float reflectionValues[] = {rv.pixelStepMultiplier, rv.maxDepthTestMultiplier, rv.fuzziness};
    sendEffect(e, SENT_REFLECTION, VE_POST_REFLECTION, reflection, reflectionValues, 3, true);
}

// Returns the camera position (for extras' objects).
SVeFloat3 sendCamera(SceneEntry& e, double t)
{
    const SVeScene& s = *e.scene;
    SVeFloat3 position;
    const int cameras = cameraCount(s);
    if (cameras == 0)
        return position;
    // A camera number past the end falls back to the last one: with 2 cameras, a request for 5
    // uses index 1.
    const int c = std::min(settingsCurrentCamera(s, t), cameras - 1);
    position = cameraTransform(s, c, VE_TRANSFORM_POSITION, t);
    // Extras need the position so their objects can be placed relative to it. Moving the engine
    // camera or its lens settings would disturb the scene they are drawn with.
    if (e.isExtra)
        return position;
    SetCameraFOV(cameraFieldOfView(s, c, t).horizontal);
    const SVeCameraDof dof = cameraDepthOfField(s, c, t);
    if (dof.enabled != e.lastSent[SENT_DOF] || dof.enabled) {
        SetCameraDOF(dof.enabled, dof.focalDistance, dof.fStop);
        e.lastSent[SENT_DOF] = dof.enabled;
    }
    const int advanced = processingDofEnable(s) != 0;
    if (advanced != e.lastSent[SENT_ADVANCED_DOF] || advanced) {
        const SVeDofValues v = processingDofValues(s, t);
        SetCameraAdvancedDOF(advanced, v.minFocusDistance, v.maxFocusDistance, v.focusedDistance, v.radiusScale);
        e.lastSent[SENT_ADVANCED_DOF] = advanced;
    }
    if (cameraStereoEnabled(s, c)) {
        const SVeCameraStereo st = cameraStereo(s, c, t);
        SetCameraStereo(1, st.eyeSeparation, st.useConvergencePoint, st.convergencePoint);
    } else {
        // Stereo is switched off explicitly in each frame without it, so a cut from a stereo
        // camera to a plain one takes effect without a remembered state.
        SetCameraStereo(0, 0, 0, 0);
    }
    PositionCamera(position.v[0], position.v[1], position.v[2]);
    const SVeFloat3 r = cameraTransform(s, c, VE_TRANSFORM_ROTATION_ENGINE, t);
    RotateCamera(r.v[0], r.v[1], r.v[2]);
    return position;
}

void sendLights(SceneEntry& e, double t)
{
    CVeLights* lights = veLights();
    if (!lights || e.isExtra)
        return;
    const SVeScene& s = *e.scene;
    // Lights that could not be made are skipped by the find() below. Type and shadow settings are
    // not sent here, which is why a live update resets a light when they change.
    for (int i = 0; i < lightCount(s); ++i) {
        const int id = e.firstLight + i;
        if (!lights->find(id))
            continue;
        const SVeFloat3 p = lightTransform(s, i, VE_TRANSFORM_POSITION, t);
        const SVeFloat3 r = lightTransform(s, i, VE_TRANSFORM_ROTATION_ENGINE, t);
        lights->PositionLight(id, p.v[0], p.v[1], p.v[2]);
        lights->RotateLight(id, r.v[0], r.v[1], r.v[2]);
        const SVeFloat3 c = lightColor(s, i, t);
        const float intensity = lightIntensity(s, i, t);
        lights->ColorLight(id, toRgb(c.v[0] * intensity, c.v[1] * intensity, c.v[2] * intensity));
        lights->SetLightRawColor(id, c.v[0], c.v[1], c.v[2]);
        lights->SetLightIntensity(id, intensity);
        if (lightType(s, i) == 2) {
            const SVeConeAngles cone = lightConeAngles(s, i, t);
            lights->SetSpotLight(id, cone.cone - cone.edge, cone.cone);
        }
        if (lightFalloff(s, i) != 0)
            lights->SetLightRange(id, lightRange(s, i, t));
    }
}

void sendObjects(SceneEntry& e, double t, const SVeFloat3& camera)
{
    CVeObjects* objects = veObjects();
    if (!objects)
        return;
    const SVeScene& s = *e.scene;
    const int fps = settingsFramesPerSecond(s);
    // Zero until a live update changes the scene's first frame. Scene time starts at that first
    // frame, but the loaded animation still counts from the old one, so the difference has to be
    // added.
    const int frameShift = settingsFirstFrame(s) - e.firstFrameAtLoad;
    for (int i = 0; i < objectCount(s); ++i) {
        if (objectHasNoGeometry(s, i))
            continue;
        const int id = e.firstObject + i;
        SVeObject* o = objects->find(id);
        if (!o)
            continue;
        SVeFloat3 p = objectTransform(s, i, VE_TRANSFORM_POSITION, t);
        // An extra's objects are locked to the camera, so their coordinates must be relative to
        // it: object x 10 with camera x 4 gives 6.
        if (e.isExtra)
            for (int k = 0; k < 3; ++k)
                p.v[k] -= camera.v[k];
        const SVeFloat3 r = objectTransform(s, i, VE_TRANSFORM_ROTATION_ENGINE, t);
        const SVeFloat3 sc = objectTransform(s, i, VE_TRANSFORM_SCALE, t);
        objects->PositionObject(id, p.v[0], p.v[1], p.v[2]);
        objects->RotateObject(id, r.v[0], r.v[1], r.v[2]);
        // The engine takes scale in percent, so a scene scale of 1 becomes 100.
        objects->ScaleObject(id, sc.v[0] * 100.0f, sc.v[1] * 100.0f, sc.v[2] * 100.0f);
        // Skinned objects, and morph objects whose morph mesh took over a
        // skinned mesh, have frames; the others count one.
        int frame = -1;
        const int total = objects->TotalObjectFrames(id);
        if (total > 1) {
            // At 25 frames per second, 2000 ms gives frame 50, or 60 if the first frame has since
            // moved from 0 to 10. The product is formed in 64 bits because milliseconds times
            // frame rate can exceed an int in a long scene.
            const long long f = (long long)fps * (long long)t / 1000 + frameShift;
            // Keeps the frame from leaving the animation: before the start it holds at 0, and past
            // the end it holds at the total.
            frame = int(std::clamp<long long>(f, 0, total));
        }
        if (o->hasMorph) {
            SVeMorphWeight weights[VE_SCENE_MORPHS_MAX];
            const int n = objectMorphWeights(s, i, t, weights, VE_SCENE_MORPHS_MAX);
            int numbers[VE_SCENE_MORPHS_MAX];
            float values[VE_SCENE_MORPHS_MAX];
            for (int k = 0; k < n; ++k) {
                numbers[k] = weights[k].morph;
                values[k] = weights[k].weight;
            }
            // Morph weights and skeleton frame go in one call. The frame is still -1 here when the
            // object has no skinned animation.
            objects->setObjectMorphPose(id, frame, n, numbers, values);
        } else if (frame >= 0) {
            objects->SetObjectFrame(id, frame);
        }
        updateSurfaces(e, i, id, t);
    }
}

// Enables and disables camera effects as their active periods begin and end, and sends parameters
// while they are on. Effects whose shader failed to load do not exist and are passed over.
void sendCameraEffects(SceneEntry& e, double t)
{
    if (e.isExtra || !g_cameraEffects.exists)
        return;
    const SVeScene& s = *e.scene;
    const int count = std::min(processingPostFilterCount(s), VE_SCENE_CAMERA_EFFECTS_MAX);
    SVeShaderParamValue params[VE_SHADER_PARAMS_MAX];
    for (int k = 0; k < count; ++k) {
        const int id = e.firstCameraEffect + k;
        if (!g_cameraEffects.exists(id))
            continue;
        const bool active = processingPostFilterActive(s, k, t);
        if (active && !e.cameraEffectOn[k]) {
            if (g_cameraEffects.enable)
                g_cameraEffects.enable(id, true);
            // Noted even without an enable hook, so that the parameters below are still sent while
            // the effect is active.
            e.cameraEffectOn[k] = true;
        } else if (!active && e.cameraEffectOn[k]) {
            if (g_cameraEffects.enable)
                g_cameraEffects.enable(id, false);
            e.cameraEffectOn[k] = false;
        }
        if (e.cameraEffectOn[k] && g_cameraEffects.setParameters) {
            const char* file = "";
            const int n = processingPostFilter(s, k, t, &file, params);
            if (n > 0)
                g_cameraEffects.setParameters(id, params, n);
        }
    }
}

bool hasGeometry(const SVeScene& s, int i) { return !objectHasNoGeometry(s, i); }

} // namespace

// ---- hooks and settings ---------------------------------------------------------

void veSetSceneEmitterHooks(const SVeSceneEmitterHooks& hooks) { g_emitters = hooks; }
// The hooks are copied and used from the next call on. Installing them does not make effects for
// scenes that are already loaded.
void veSetSceneCameraEffectHooks(const SVeSceneCameraEffectHooks& hooks) { g_cameraEffects = hooks; }

// The callback gets a percentage and the data pointer given here. A non-zero answer stops the
// load, which then returns 1. Null switches progress reports off.
void setSceneProgressCallback(VeSceneProgress callback, void* data)
{
    g_progress = callback;
    g_progressData = data;
}

void setSceneErrorReports(bool on) { g_errorReports = on; }

// The reference points into the state of the current run. The next accepted live update resets and
// refills the same report, so copy it to keep it.
const SVeSceneUpdateReport& lastSceneUpdateReport() { return state().updateReport; }

// ---- load and delete --------------------------------------------------------------

int loadScene(const char* path, int n, int firstObject, int firstLight, int firstFxEmitter, int firstCameraEffect,
              bool reuseObjects, const char* folder, bool isExtra)
{
    if (n < 0 || n >= VE_SCENES_MAX)
        return -1;
    // Asked before the slot is cleared, so cancelling at this point leaves the scene that was
    // there untouched.
    if (g_progress && g_progress(0, g_progressData) != 0)
        return 1;
    // The old scene goes before the new file is opened, so a file that cannot be opened leaves the
    // slot empty.
    deleteScene(n);
    std::unique_ptr<SVeScene> scene = openScene(path);
    if (!scene)
        return -1;
    return loadSceneModel(std::move(scene), path, n, firstObject, firstLight, firstFxEmitter, firstCameraEffect,
                          reuseObjects, folder, isExtra);
}

// Returns 0 when loaded, 1 when the progress callback stopped it and -1 for a bad slot number or
// no model. Takes ownership of the model. Single objects, lights or emitters that fail do not make
// the load fail.
int loadSceneModel(std::unique_ptr<SVeScene> scene, const char* path, int n, int firstObject, int firstLight,
                   int firstFxEmitter, int firstCameraEffect, bool reuseObjects, const char* folder, bool isExtra)
{
    if (n < 0 || n >= VE_SCENES_MAX || !scene)
        return -1;
    // Needed for callers that come here directly with a model. After loadScene() the slot is
    // already empty and this does nothing.
    deleteScene(n);
    SceneEntry& e = state().scenes[n];
    e = SceneEntry();
    e.isExtra = isExtra;
    e.scene = std::move(scene);
    e.folder = folder ? std::string(folder).substr(0, 255) : std::string();
    // Set before the objects are made, because findSceneObjectByMesh() skips unused slots. Without
    // it, objects of this scene could not share meshes among themselves.
    e.inUse = true;
    clearSent(e);
    const SVeScene& s = *e.scene;
    if (cameraCount(s) == 0)
        logMessage(LOG_WARN | LOG_BOX, "There is no camera in the scene");
    e.firstFrameAtLoad = settingsFirstFrame(s);
    e.firstObject = firstObject;

    const int objects = objectCount(s);
    e.meshNames.assign(size_t(objects), std::string());
    e.surfaces.assign(size_t(objects), std::vector<SVeSurfaceRecord>());
    state().failedMeshes.clear();
    state().missingTextures.clear();
    if (veObjects()) {
        for (int i = 0; i < objects; ++i) {
            // The object loop accounts for the whole range of progress: object 5 of 20 reports 25.
            // Integer division cannot meet zero here, as the loop does not run without objects.
            if (g_progress && g_progress(i * 100 / objects, g_progressData) != 0)
                return 1;
            if (!hasGeometry(s, i))
                continue;
            // Must be stored before makeObject(), which reads the name from the entry. Objects
            // without geometry keep an empty name.
            e.meshNames[size_t(i)] = meshFileName(s, i);
            makeObject(e, i, reuseObjects);
        }
    }
    e.firstLight = firstLight;
    makeLights(e);
    e.firstFxEmitter = firstFxEmitter;
    makeEmitters(e);
    e.firstCameraEffect = firstCameraEffect;
    makeCameraEffects(e);
    // A loaded scene starts hidden, so it can be prepared while another one is on screen.
    // showScene() brings it up.
    hideScene(n);
    (void)path;
    return 0;
}

// Safe on an empty or invalid slot, where it does nothing. The engine's copies are removed first,
// while the model still tells how many there are, and then the slot is reset, which frees the
// model.
void deleteScene(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return;
    deleteObjects(*e, *e->scene);
    deleteLights(*e);
    if (g_emitters.remove)
        forEachEmitter(*e, g_emitters.remove);
    deleteCameraEffects(*e, *e->scene);
    *e = SceneEntry();
}

// ---- show, hide, park -------------------------------------------------------------

// Shows or hides what a scene made; showing also applies its settings, hiding
// also switches its camera effects off.
static void setSceneShown(SceneEntry& e, bool shown)
{
    const SVeScene& s = *e.scene;
    if (CVeObjects* objects = veObjects())
        for (int i = 0; i < objectCount(s); ++i)
            if (hasGeometry(s, i) && objects->find(e.firstObject + i))
                shown ? objects->ShowObject(e.firstObject + i) : objects->HideObject(e.firstObject + i);
    if (CVeLights* lights = veLights(); lights && !e.isExtra)
        for (int i = 0; i < lightCount(s); ++i)
            if (lights->find(e.firstLight + i))
                shown ? lights->ShowLight(e.firstLight + i) : lights->HideLight(e.firstLight + i);
    forEachEmitter(e, shown ? g_emitters.show : g_emitters.hide);
}

// Applying the settings changes the backdrop, colour space and camera range for the whole engine,
// so extras do not do it. Animated values follow with the next setSceneTime().
void showScene(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return;
    setSceneShown(*e, true);
    if (!e->isExtra)
        applySceneSettings(*e->scene);
}

void hideScene(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return;
    setSceneShown(*e, false);
    cameraEffectsOff(*e);
    // While this scene is hidden another may change the shared effect switches, so what was sent
    // before no longer counts and is sent anew.
    clearSent(*e);
}

// Moves the objects far away without hiding them, and hides just the emitters. The next
// setSceneTime() puts the objects back in place, but the emitters need showSceneFxEmitters().
void parkScene(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return;
    const SVeScene& s = *e->scene;
    if (CVeObjects* objects = veObjects())
        for (int i = 0; i < objectCount(s); ++i)
            if (hasGeometry(s, i) && objects->find(e->firstObject + i))
                objects->PositionObject(e->firstObject + i, 0, 0, -1000000.0f);
    forEachEmitter(*e, g_emitters.hide);
    cameraEffectsOff(*e);
}

void showSceneFxEmitters(int n)
{
    if (SceneEntry* e = entry(n))
        forEachEmitter(*e, g_emitters.show);
}

// For use when something else has changed the post-processing or camera settings: the next frame
// sends the switches again, including those that are off.
void resetSceneState(int n)
{
    if (SceneEntry* e = entry(n))
        clearSent(*e);
}

void applySceneSettings(const SVeScene& s)
{
    const SVeFloat3 zenith = backdropZenith(s);
    ColorBackdrop(toRgb(zenith.v[0], zenith.v[1], zenith.v[2]));
    veContext().postSettings.colorSpaceViewer = colorSpaceViewer(s);
    // The serial goes up each time settings are applied, even if the values are the same, so a
    // reader can notice by comparing it with the number it saw last.
    ++veContext().postSettings.sceneSerial;
    if (processingCameraRangeEnable(s)) {
        const SVeCameraRange r = processingCameraRange(s);
        SetCameraRange(r.minimum, r.maximum);
    }
}

// ---- time -------------------------------------------------------------------------

void setSceneTime(int n, int timeMs)
{
    SceneEntry* e = entry(n);
    if (!e)
        return;
    const double t = timeMs;
    const SVeScene& s = *e->scene;
    if (!e->isExtra)
        sendPostProcessing(*e, t);
    const SVeFloat3 camera = sendCamera(*e, t);
    const SVeFloat3 ambient = lightAmbient(s, t);
    if (CVeLights* lights = veLights())
        lights->ColorAmbientLight(toRgb(ambient.v[0], ambient.v[1], ambient.v[2]));
    sendLights(*e, t);
    if (emittersAvailable()) {
        for (int i = 0; i < emitterCount(s); ++i) {
            const int id = e->firstFxEmitter + i;
            if (!g_emitters.exists(id) || !g_emitters.update)
                continue;
            SVeFloat3 p = emitterTransform(s, i, VE_TRANSFORM_POSITION, t);
            if (e->isExtra)
                for (int k = 0; k < 3; ++k)
                    p.v[k] -= camera.v[k];
            g_emitters.update(s, i, id, t, p.v);
        }
        // Restarts the particles when the scene is set to its beginning. A second call with 0 does
        // not restart them, because lastTime is then 0 as well.
        if (timeMs < 1 && timeMs != e->lastTime)
            forEachEmitter(*e, g_emitters.reset);
    }
    sendObjects(*e, t, camera);
    sendCameraEffects(*e, t);
    e->lastTime = timeMs;
}

// ---- live update ------------------------------------------------------------------

namespace {

// What makes an object's engine copy stale: its mesh, its surfaces' shaders
// and textures, and whether they are transparent at all.
bool objectChanged(const SVeScene& a, const SVeScene& b, int i, std::vector<SVeSurfaceValues>& va,
                   std::vector<SVeSurfaceValues>& vb)
{
    if (meshFileName(a, i) != meshFileName(b, i))
        return true;
    if (objectHasNoGeometry(a, i) != objectHasNoGeometry(b, i))
        return true;
    // New geometry under the same file name: the mesh must be read again.
    if (a.objects[size_t(i)].numPoints != b.objects[size_t(i)].numPoints ||
        a.objects[size_t(i)].numPolygons != b.objects[size_t(i)].numPolygons)
        return true;
    const int count = surfaceCountOf(a, i);
    if (count != surfaceCountOf(b, i))
        return true;
    va.resize(size_t(count));
    vb.resize(size_t(count));
    objectSurfaces(a, i, 0, va.data(), count);
    objectSurfaces(b, i, 0, vb.data(), count);
    for (int k = 0; k < count; ++k) {
        const SVeSurfaceValues& x = va[size_t(k)];
        const SVeSurfaceValues& y = vb[size_t(k)];
        if (x.hasShader != y.hasShader || std::strcmp(x.shaderFile, y.shaderFile) != 0 ||
            std::strcmp(x.vertexFunction, y.vertexFunction) != 0 ||
            std::strcmp(x.pixelFunction, y.pixelFunction) != 0)
            return true;
        for (int slot = 0; slot < VE_SURFACE_SLOTS; ++slot)
            if (std::strcmp(x.slots[slot].textureImage, y.slots[slot].textureImage) != 0)
                return true;
        // Only the step between zero and non-zero counts for these two slots: 0 to 0.3 rebuilds
        // the object, 0.3 to 0.5 does not.
        for (int slot : {5, 6})
            if ((x.slots[slot].value[0] == 0.0f) != (y.slots[slot].value[0] == 0.0f))
                return true;
    }
    return false;
}

// Compares index by index, so swapping two objects with different meshes counts as a change. That
// matters because ids follow the index.
bool objectListChanged(const SVeScene& a, const SVeScene& b)
{
    if (objectCount(a) != objectCount(b))
        return true;
    for (int i = 0; i < objectCount(a); ++i)
        if (meshFileName(a, i) != meshFileName(b, i) || surfaceCountOf(a, i) != surfaceCountOf(b, i))
            return true;
    return false;
}

// Reloading an object must read its mesh file again, not the cached copy.
void forgetCachedMesh(const SceneEntry& e, const std::string& name)
{
    irr::scene::ISceneManager* smgr = veSceneManager();
    if (!smgr)
        return;
    irr::scene::IMeshCache* cache = smgr->getMeshCache();
    // The mesh may have been cached under the path beside the scene or under the one found by the
    // resource search, and under its relative or absolute form, so these are all tried.
    for (const std::string& path : {besideScene(e.folder, name), findResourceFile(name.c_str())}) {
        irr::scene::IAnimatedMesh* mesh = cache->getMeshByName(path.c_str());
        if (!mesh)
            mesh = cache->getMeshByName(smgr->getFileSystem()->getAbsolutePath(path.c_str()));
        if (mesh)
            cache->removeMesh(mesh);
    }
}

// Covers what sendLights() does not set up per frame. Colour, intensity and position reach the
// engine with the next time step and need no reset.
bool lightNeedsReset(const SVeScene& a, const SVeScene& b, int i)
{
    return lightType(a, i) != lightType(b, i) || lightShadowType(a, i) != lightShadowType(b, i) ||
           lightFalloff(a, i) != lightFalloff(b, i);
}

// The count is tested before memcmp() so that empty key lists, which may have no array behind
// them, are not read.
bool sameKeys(SVeGradientKeys x, SVeGradientKeys y)
{
    return x.count == y.count && (x.count == 0 || std::memcmp(x.keys, y.keys, sizeof(float) * size_t(x.count)) == 0);
}

// Differences in what the emitter is created from, which cannot be changed on a living one. The
// generator size is compared byte by byte, so the slightest change rebuilds.
bool emitterRebuild(const SVeScene& a, const SVeScene& b, int i)
{
    const SVeFloat3 ga = emitterGeneratorSize(a, i), gb = emitterGeneratorSize(b, i);
    return std::strcmp(emitterImageFile(a, i), emitterImageFile(b, i)) != 0 || emitterType(a, i) != emitterType(b, i) ||
           emitterNozzle(a, i) != emitterNozzle(b, i) || std::strcmp(emitterName(a, i), emitterName(b, i)) != 0 ||
           std::memcmp(ga.v, gb.v, sizeof ga.v) != 0 ||
           std::strcmp(a.emitters[size_t(i)].hvShaderFile, b.emitters[size_t(i)].hvShaderFile) != 0;
}

// Differences that setFromScene can apply to the existing emitter, sparing a rebuild. Checked only
// after emitterRebuild() said no.
bool emitterReset(const SVeScene& a, const SVeScene& b, int i)
{
    const SVeClipSettings ca = emitterClipSettings(a, i), cb = emitterClipSettings(b, i);
    return emitterParticleSize(a, i) != emitterParticleSize(b, i) ||
           emitterParticleLimit(a, i) != emitterParticleLimit(b, i) || ca.mode != cb.mode || ca.flag != cb.flag ||
           std::memcmp(ca.color, cb.color, sizeof ca.color) != 0 || ca.rotation != cb.rotation ||
           !sameKeys(emitterGradientChannel1(a, i), emitterGradientChannel1(b, i)) ||
           !sameKeys(emitterGradientChannel35(a, i), emitterGradientChannel35(b, i));
}

// Compares the number of camera shaders and their files in order. Changed parameters do not count,
// since they are sent each frame.
bool filtersChanged(const SVeScene& a, const SVeScene& b)
{
    const int count = processingPostFilterCount(a);
    if (count != processingPostFilterCount(b))
        return true;
    for (int k = 0; k < count; ++k) {
        const char* fa = "";
        const char* fb = "";
        processingPostFilter(a, k, 0, &fa, nullptr);
        processingPostFilter(b, k, 0, &fb, nullptr);
        if (std::strcmp(fa, fb) != 0)
            return true;
    }
    return false;
}

} // namespace

// The file is opened before anything is touched, so an unreadable one gives -1 and the running
// scene goes on as before.
int updateSceneFromFile(const char* path, int n)
{
    SceneEntry* e = entry(n);
    if (!e || e->isExtra)
        return -1;
    std::unique_ptr<SVeScene> fresh = openScene(path);
    if (!fresh)
        return -1;
    return updateSceneFromModel(std::move(fresh), n);
}

// Replaces the model of a loaded scene while keeping its slot, folder and id bases. Extras are
// refused. The caller should set the time afterwards, since new positions and other animated
// values are not sent here.
int updateSceneFromModel(std::unique_ptr<SVeScene> fresh, int n)
{
    SceneEntry* e = entry(n);
    if (!e || e->isExtra || !fresh)
        return -1;
    SVeSceneUpdateReport& report = state().updateReport;
    report = SVeSceneUpdateReport();
    // The old model is held until the end of the function because a refers to it and the
    // comparisons below need both.
    std::unique_ptr<SVeScene> old = std::move(e->scene);
    const SVeScene& a = *old;
    const SVeScene& b = *fresh;
    CVeObjects* objects = veObjects();
    CVeLights* lights = veLights();
    state().failedMeshes.clear();
    state().missingTextures.clear();

    // Objects.
    const int objectsNew = objectCount(b);
    // Done before anything is rebuilt, as makeObject(), makeLights() and makeEmitters() read the
    // entry's model. The reference b stays good, because moving the pointer does not move the
    // model it points to.
    e->scene = std::move(fresh);
    if (objectListChanged(a, b)) {
        // Removed by the old model's count and geometry, or objects past the end of a shorter new
        // list would be left behind.
        deleteObjects(*e, a);
        e->meshNames.assign(size_t(objectsNew), std::string());
        e->surfaces.assign(size_t(objectsNew), std::vector<SVeSurfaceRecord>());
        report.allObjectsRebuilt = true;
        for (int i = 0; objects && i < objectsNew; ++i) {
            if (!hasGeometry(b, i))
                continue;
            e->meshNames[size_t(i)] = meshFileName(b, i);
            // Without this, the loader could hand back the geometry cached from before the file
            // was edited.
            forgetCachedMesh(*e, e->meshNames[size_t(i)]);
            makeObject(*e, i, false);
            ++report.objectsReloaded;
        }
    } else {
        std::vector<SVeSurfaceValues> va, vb;
        for (int i = 0; objects && i < objectsNew; ++i) {
            if (!hasGeometry(b, i) && !hasGeometry(a, i))
                continue;
            const int id = e->firstObject + i;
            // An object that failed to load before is tried again too.
            if (objectChanged(a, b, i, va, vb) || (hasGeometry(b, i) && !objects->find(id))) {
                // Covers an object whose geometry has gone as well: it is deleted, its name and
                // surfaces are cleared, and the loop moves on without making a new one.
                objects->DeleteObject(id);
                e->surfaces[size_t(i)].clear();
                e->meshNames[size_t(i)] = hasGeometry(b, i) ? meshFileName(b, i) : std::string();
                if (!hasGeometry(b, i))
                    continue;
                forgetCachedMesh(*e, e->meshNames[size_t(i)]);
                makeObject(*e, i, false);
                ++report.objectsReloaded;
            } else {
                // The shadow flag can be changed on the living object, so it is updated in place
                // and the object still counts as kept.
                if (objectShadowOptions(a, i) != objectShadowOptions(b, i))
                    if (SVeObject* o = objects->find(id))
                        o->castsShadows = (objectShadowOptions(b, i) & 2) != 0;
                ++report.objectsKept;
            }
        }
    }
    // Objects made again must show like the others.
    for (int i = 0; objects && i < objectsNew; ++i)
        if (hasGeometry(b, i) && objects->find(e->firstObject + i))
            objects->ShowObject(e->firstObject + i);

    // Lights.
    if (lights) {
        if (lightCount(a) == lightCount(b)) {
            for (int i = 0; i < lightCount(b); ++i)
                if (lightNeedsReset(a, b, i)) {
                    setLightFromScene(b, i, e->firstLight + i);
                    ++report.lightsReset;
                }
        } else {
            // deleteLights() would count the lights of the new model, which is already in the
            // entry. Going from 3 lights to 1, it would leave two behind.
            for (int i = 0; i < lightCount(a); ++i)
                lights->DeleteLight(e->firstLight + i);
            makeLights(*e);
            for (int i = 0; i < lightCount(b); ++i)
                if (lights->find(e->firstLight + i))
                    lights->ShowLight(e->firstLight + i);
            report.lightsReset = lightCount(b);
        }
    }

    // Fx emitters.
    if (emittersAvailable()) {
        if (emitterCount(a) == emitterCount(b)) {
            for (int i = 0; i < emitterCount(b); ++i) {
                const int id = e->firstFxEmitter + i;
                if (emitterRebuild(a, b, i)) {
                    if (g_emitters.remove && g_emitters.exists(id))
                        g_emitters.remove(id);
                    // An emitter that cannot be made again is still counted as rebuilt; the report
                    // counts attempts, not successes.
                    if (makeEmitter(*e, i, id) == 0 && g_emitters.setFromScene)
                        g_emitters.setFromScene(b, i, id);
                    ++report.emittersRebuilt;
                } else if (emitterReset(a, b, i) && g_emitters.exists(id) && g_emitters.setFromScene) {
                    g_emitters.setFromScene(b, i, id);
                }
            }
        } else {
            for (int i = 0; i < emitterCount(a); ++i)
                if (g_emitters.remove && g_emitters.exists(e->firstFxEmitter + i))
                    g_emitters.remove(e->firstFxEmitter + i);
            makeEmitters(*e);
            report.emittersRebuilt = emitterCount(b);
        }
        forEachEmitter(*e, g_emitters.show);
    } else if (emitterCount(b) != emitterCount(a)) {
        makeEmitters(*e); // says once more that they cannot be shown
    }

    // Camera effects.
    if (filtersChanged(a, b)) {
        // Uses the old model, so that the effects it made are the ones removed, before the new
        // ones take the same ids.
        deleteCameraEffects(*e, a);
        makeCameraEffects(*e);
        report.cameraEffectsRebuilt = true;
    }
    applySceneSettings(b);
    // The new model may have other effects switched on, so the next frame sends every switch
    // afresh.
    clearSent(*e);
    return 0;
}

// ---- queries ----------------------------------------------------------------------

int sceneObjectCount(int n)
{
    SceneEntry* e = entry(n);
    return e ? objectCount(*e->scene) : -1;
}

int sceneLightCount(int n)
{
    SceneEntry* e = entry(n);
    return e ? lightCount(*e->scene) : -1;
}

int sceneFxEmitterCount(int n)
{
    SceneEntry* e = entry(n);
    return e ? emitterCount(*e->scene) : -1;
}

int sceneCameraEffectCount(int n)
{
    SceneEntry* e = entry(n);
    // Capped like the number of effects made, so ids derived from this count stay within what
    // makeCameraEffects() can create.
    return e ? std::min(processingPostFilterCount(*e->scene), VE_SCENE_CAMERA_EFFECTS_MAX) : -1;
}

int sceneFramesPerSecond(int n)
{
    SceneEntry* e = entry(n);
    return e ? settingsFramesPerSecond(*e->scene) : 0;
}

int sceneFirstFrame(int n)
{
    SceneEntry* e = entry(n);
    return e ? settingsFirstFrame(*e->scene) : 0;
}

// Length in milliseconds between the first and last frame: frames 50 to 300 at 25 per second give
// 10000. Returns 0 for no scene or a frame rate of 0, which would otherwise divide by zero.
int sceneDuration(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return 0;
    const int fps = settingsFramesPerSecond(*e->scene);
    if (fps == 0)
        return 0;
    const long long frames = (long long)settingsLastFrame(*e->scene) - settingsFirstFrame(*e->scene);
    return int(frames * 1000 / fps);
}

// Null stands both for no scene and for a scene without music, so callers have one case to test.
const char* sceneMusicFile(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return nullptr;
    const char* file = settingsAudioFile(*e->scene);
    return file && *file ? file : nullptr;
}

int sceneMusicOffset(int n)
{
    SceneEntry* e = entry(n);
    if (!e)
        return 0;
    const int fps = settingsFramesPerSecond(*e->scene);
    if (fps == 0)
        return 0;
    // The place in the music that belongs to scene time 0. First frame 50 at 25 per second is 2 s;
    // with music starting at 0.5 s the result is 1500 ms. It is negative when the music starts
    // after the first frame.
    const double seconds = double(settingsFirstFrame(*e->scene)) / fps - settingsAudioStartTime(*e->scene);
    return int(seconds * 1000.0);
}

// The model stays owned by the slot. Deleting, reloading or updating the scene frees it, so the
// pointer must not be kept across those calls.
const SVeScene* sceneModel(int n)
{
    SceneEntry* e = entry(n);
    return e ? e->scene.get() : nullptr;
}

// Gives 0 for a missing scene, which is also a possible base, so it does not tell whether the
// scene exists.
int sceneFirstObject(int n)
{
    SceneEntry* e = entry(n);
    return e ? e->firstObject : 0;
}

// Returns the engine id of the first live object made from this mesh, or -1. Folder and name must
// match letter for letter, and a null folder counts as empty. The folder is part of the key
// because two scenes may use the same file name for different meshes.
int findSceneObjectByMesh(const char* folder, const char* meshFileName)
{
    CVeObjects* objects = veObjects();
    if (!objects || !meshFileName || !*meshFileName)
        return -1;
    const std::string f = folder ? folder : "";
    for (const SceneEntry& e : state().scenes) {
        if (!e.inUse || e.folder != f)
            continue;
        // A name stays in the list even if its object failed to load or was deleted since, so the
        // engine is asked whether the object exists before its id is given out.
        for (size_t i = 0; i < e.meshNames.size(); ++i)
            if (e.meshNames[i] == meshFileName && objects->ObjectExist(e.firstObject + int(i)))
                return e.firstObject + int(i);
    }
    return -1;
}
