#include "render/LppFrame.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/EngineHooks.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "mesh/MeshPlacement.h"
#include "render/CScreenQuad.h"
#include "render/CameraEffects.h"
#include "render/GlDevice.h"
#include "render/LightPrePassRenderer.h"
#include "render/PostChain.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "shader/ShaderProgram.h"
#include "surface/SurfaceState.h"

#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace irr;

namespace {

SVeRenderState::Frame& state() { return veRenderState().frame; }

// Marks the end of pass `index` when timing: waits for the GL and adds the
// time since the previous mark.
class PassClock {
public:
    explicit PassClock(bool on) : on_(on) {}
    void start()
    {
        if (on_) {
            veGlFinish();
            last_ = std::chrono::steady_clock::now();
            lastCpu_ = processSeconds();
        }
    }
    void mark(SVeLppFrameStats& stats, int index)
    {
        if (!on_)
            return;
        veGlFinish();
        const auto now = std::chrono::steady_clock::now();
        stats.passSeconds[index] += std::chrono::duration<double>(now - last_).count();
        last_ = now;
        const double cpu = processSeconds();
        stats.passCpuSeconds[index] += cpu - lastCpu_;
        lastCpu_ = cpu;
    }

private:
    static double processSeconds()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    }
    bool on_;
    std::chrono::steady_clock::time_point last_;
    double lastCpu_ = 0;
};

// A material type whose renderer is transparent, so that a solid pass of
// the node skips the material.
constexpr video::E_MATERIAL_TYPE kExcluded = video::EMT_TRANSPARENT_ALPHA_CHANNEL;

// The render mode of an effect drawn through the pre-pass ("lpp").
constexpr int kRenderModeLpp = 1;

SVeObject* engineObject(scene::ISceneNode* node)
{
    if (!node || node->getID() == -1)
        return nullptr;
    CVeObjects* objects = veObjects();
    SVeObject* o = objects ? objects->find(node->getID()) : nullptr;
    return o && o->node == node ? o : nullptr;
}

bool rendererTransparent(video::IVideoDriver* driver, const video::SMaterial& m)
{
    video::IMaterialRenderer* renderer = driver->getMaterialRenderer(m.MaterialType);
    return renderer && renderer->isTransparent();
}

float slotValue(const SVeSurfaceState& s, int slot) { return s.slots[slot].f(); }
bool hasMap(const SVeSurfaceState& s, int slot) { return s.textures[slot] != nullptr; }

// The program of a surface's own shader for a technique (1 depth, 2 shadow,
// 3 reflection), or -1.
int techniqueMaterial(const SVeSurfaceState& s, int technique)
{
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    if (s.sharedProgram || !services || !services->materialType)
        return -1;
    for (int p = 0; p < s.programCount; ++p)
        if (s.techniques[p] == technique && s.programs[p])
            return services->materialType(s.programs[p]);
    return -1;
}

void setLayer(video::SMaterial& m, u32& layer, video::ITexture* t, bool clampU)
{
    if (layer >= video::MATERIAL_MAX_TEXTURES)
        return;
    m.TextureLayer[layer].Texture = t;
    m.TextureLayer[layer].TextureWrapU = clampU ? video::ETC_CLAMP : video::ETC_REPEAT;
    m.TextureLayer[layer].TextureWrapV = video::ETC_REPEAT;
    ++layer;
}

void clearLayers(video::SMaterial& m)
{
    for (u32 l = 0; l < video::MATERIAL_MAX_TEXTURES; ++l)
        m.TextureLayer[l].Texture = nullptr;
}

bool projectedU(const SVeSurfaceState& s, int slot) { return s.slots[slot].projection == 1; }

// The surface's own program (its effect), or null. The default uber
// program of a transparent surface is not an effect.
void* surfaceEffect(const SVeSurfaceState& s)
{
    if (s.sharedProgram)
        return nullptr;
    for (int p = 0; p < s.programCount; ++p)
        if (s.techniques[p] == 0 && s.programs[p])
            return s.programs[p];
    return nullptr;
}

// An effect that takes part in the pre-pass: its surface is drawn into the
// depth and normal targets and lit by the light pass.
bool effectInPrePass(void* effect)
{
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    return services && services->renderMode && services->renderMode(effect) == kRenderModeLpp;
}

// Drawn outside the solid passes' own materials: in the transparent pass,
// or the plain way when the surface is kept out of the pre-pass.
bool excludedSurface(video::IVideoDriver* driver, const SVeSurfaceState& s, const video::SMaterial& m)
{
    return rendererTransparent(driver, m) || slotValue(s, VE_SLOT_TRANSPARENCY) != 0.0f ||
           s.excludeFromLightPrePass;
}

// Not in the depth pass: excluded, or drawn by an effect that lights itself.
bool excludedFromDepth(video::IVideoDriver* driver, const SVeSurfaceState& s, const video::SMaterial& m)
{
    void* effect = surfaceEffect(s);
    return excludedSurface(driver, s, m) || (effect && !effectInPrePass(effect));
}

// An effect's preset texture inputs receive the frame's targets.
void bindPresetTextures(LightPrePassRenderer& r, const SVeSurfaceState& s, video::SMaterial& m)
{
    void* effect = surfaceEffect(s);
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    if (!effect || !services || !services->presetLayer)
        return;
    const struct {
        const char* name;
        video::ITexture* texture;
    } presets[] = {{"LightRTT", r.lightRtt}, {"NormalRTT", r.normalRtt}, {"DepthRTT", r.depthRtt}};
    for (const auto& p : presets) {
        // The driver's material has four layers; the engine's layers 4 to 7
        // hold only textures of its own.
        const int layer = services->presetLayer(effect, p.name);
        if (layer >= 0 && layer < int(video::MATERIAL_MAX_TEXTURES))
            m.TextureLayer[layer].Texture = p.texture;
    }
}

bool depthMaterial(LightPrePassRenderer& r, SVeObject& o, const SVeSurfaceState& s, video::SMaterial& m)
{
    const bool normal = hasMap(s, VE_SLOT_BUMP), gloss = hasMap(s, VE_SLOT_GLOSSINESS);
    int type = techniqueMaterial(s, 1);
    if (type < 0) {
        const int index = veDepthPassIndex(normal, gloss, o.hasTangents);
        SVePassShader& entry = r.depthPass[index];
        if (!entry.attempted) {
            static const char* const bits[] = {"TEX_NORMAL", "TEX_GLOSSINESS", "COMPTANGENT"};
            std::vector<std::string> sw;
            for (int b = 0; b < 3; ++b)
                if (index & (1 << b))
                    sw.push_back(bits[b]);
            veLppShader(entry, "LppDepthPass.hlsl", sw);
        }
        if (!entry.ok())
            return false;
        type = entry.materialType;
    }
    clearLayers(m);
    u32 layer = 0;
    if (normal)
        setLayer(m, layer, s.textures[VE_SLOT_BUMP], false);
    if (gloss)
        setLayer(m, layer, s.textures[VE_SLOT_GLOSSINESS], projectedU(s, VE_SLOT_GLOSSINESS));
    if (layer < video::MATERIAL_MAX_TEXTURES) {
        m.TextureLayer[layer].Texture = r.bestFitNormals;
        m.TextureLayer[layer].BilinearFilter = false;
        m.TextureLayer[layer].TextureWrapU = m.TextureLayer[layer].TextureWrapV = video::ETC_REPEAT;
    }
    m.MaterialType = video::E_MATERIAL_TYPE(type);
    return true;
}

bool colourMaterial(LightPrePassRenderer& r, SVeObject& o, const SVeSurfaceState& s, video::SMaterial& m)
{
    const bool colour = hasMap(s, VE_SLOT_BASECOLOR), lum = hasMap(s, VE_SLOT_LUMINOSITY);
    const bool diffuse = hasMap(s, VE_SLOT_DIFFUSE), spec = hasMap(s, VE_SLOT_SPECULARITY);
    const bool reflective = (hasMap(s, VE_SLOT_REFLECTIONIMAGE) || s.reflectionCube) &&
                            s.slots[VE_SLOT_REFLECTIONOPTIONS].i() >= 2;
    const bool reflectivity = reflective && hasMap(s, VE_SLOT_REFLECTIVITY);
    const bool normal = reflective && hasMap(s, VE_SLOT_BUMP);
    const int index = veColourPassIndex(colour, lum, diffuse, spec, o.needsSecondUV, reflective, reflectivity,
        normal, o.hasTangents, s.reflectionCube != nullptr);
    SVePassShader* entry = reflective ? &r.reflectiveColourPass[size_t(index)] : &r.colourPass[index];
    // Switches are spelt out only for the first (compiling) use.
    if (!entry->attempted) {
        std::vector<std::string> sw;
        if (reflective) {
            static const char* const bits[] = {"TEX_COLOR", "TEX_LUMINOSITY", "TEX_DIFFUSE", "TEX_SPECULAR",
                "COMPTANGENT", "UV2INTEX2", "TEX_REFLECTIVITY", "TEX_NORMAL", "TEX_REFLECCUBE"};
            sw.push_back("TEX_REFLECIMG");
            for (int b : {0, 1, 2, 3, 6, 7, 8, 4, 5})
                if (index & (1 << b))
                    sw.push_back(bits[b]);
        } else {
            static const char* const bits[] = {"TEX_COLOR", "TEX_LUMINOSITY", "TEX_DIFFUSE", "TEX_SPECULAR", "",
                "UV2INTEX2"};
            for (int b : {0, 1, 2, 3, 5})
                if (index & (1 << b))
                    sw.push_back(bits[b]);
        }
        veLppShader(*entry, "LppFinalPass.hlsl", sw);
    }
    if (!entry->ok())
        return false;
    clearLayers(m);
    u32 layer = 0;
    m.TextureLayer[0].Texture = r.lightRtt;
    m.TextureLayer[0].BilinearFilter = false;
    m.TextureLayer[0].TextureWrapU = m.TextureLayer[0].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    layer = 1;
    const int maps[] = {VE_SLOT_BASECOLOR, VE_SLOT_LUMINOSITY, VE_SLOT_DIFFUSE, VE_SLOT_SPECULARITY};
    for (int slot : maps)
        if (hasMap(s, slot))
            setLayer(m, layer, s.textures[slot], projectedU(s, slot));
    if (reflective && !s.reflectionCube)
        setLayer(m, layer, s.textures[VE_SLOT_REFLECTIONIMAGE], false);
    if (reflectivity)
        setLayer(m, layer, s.textures[VE_SLOT_REFLECTIVITY], false);
    if (normal)
        setLayer(m, layer, s.textures[VE_SLOT_BUMP], false);
    m.MaterialType = video::E_MATERIAL_TYPE(entry->materialType);
    return true;
}

bool reflectionMaterial(LightPrePassRenderer& r, SVeObject& o, const SVeSurfaceState& s, video::SMaterial& m,
    video::ITexture* copy)
{
    const bool reflectivity = hasMap(s, VE_SLOT_REFLECTIVITY), normal = hasMap(s, VE_SLOT_BUMP);
    int type = techniqueMaterial(s, 3);
    if (type < 0) {
        const SVePassShader& entry = r.reflectionPass[(reflectivity ? 1 : 0) | (normal ? 2 : 0) |
                                                      (o.hasTangents ? 0 : 4)];
        if (!entry.ok())
            return false;
        type = entry.materialType;
    }
    clearLayers(m);
    u32 layer = 0;
    for (video::ITexture* t : {copy, r.depthRtt, r.normalRtt}) {
        m.TextureLayer[layer].Texture = t;
        m.TextureLayer[layer].TextureWrapU = m.TextureLayer[layer].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        ++layer;
    }
    if (reflectivity)
        setLayer(m, layer, s.textures[VE_SLOT_REFLECTIVITY], false);
    if (normal)
        setLayer(m, layer, s.textures[VE_SLOT_BUMP], false);
    m.MaterialType = video::E_MATERIAL_TYPE(type);
    return true;
}

// The node's materials while a pass changes them; the list is reused, so
// that a warm frame allocates nothing.
void saveMaterials(scene::ISceneNode* node)
{
    std::vector<video::SMaterial>& saved = state().saved;
    saved.clear();
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        saved.push_back(node->getMaterial(i));
}

void restoreMaterials(scene::ISceneNode* node)
{
    const std::vector<video::SMaterial>& saved = state().saved;
    for (u32 i = 0; i < node->getMaterialCount() && i < saved.size(); ++i)
        node->getMaterial(i) = saved[i];
}

void overrideOn(video::IVideoDriver* driver, u32 flags, bool lighting, video::E_COMPARISON_FUNC depth, bool zwrite)
{
    video::SOverrideMaterial& ov = driver->getOverrideMaterial();
    ov.EnableFlags = flags;
    ov.EnablePasses = 0;
    ov.Material.Lighting = lighting;
    ov.Material.ZBuffer = u8(depth);
    ov.Material.ZWriteEnable = zwrite;
    ov.Enabled = true;
}

void overrideOff(video::IVideoDriver* driver)
{
    driver->getOverrideMaterial().Enabled = false;
}

bool listGlowing(const std::vector<scene::ISceneNode*>& list)
{
    for (scene::ISceneNode* node : list)
        if (SVeObject* o = engineObject(node))
            for (const SVeSurfaceState* s : o->surfaces)
                if (s && slotValue(*s, VE_SLOT_GLOWVALUE) != 0.0f)
                    return true;
    return false;
}

// Depth pass; the number of materials drawn.
int depthPass(SVeEngineContext& ctx, LightPrePassRenderer& r, const std::vector<scene::ISceneNode*>& solid)
{
    video::IVideoDriver* driver = ctx.driver;
    // Clearing both targets to 0 writes what the depth-clear shader would
    // (depth 0: no surface), without shading every pixel once more.
    driver->setRenderTarget(r.depthNormalTargets, true, true, video::SColor(0));
    veSetRenderPass(VeRenderPass::Solid);
    int drawn = 0;
    for (scene::ISceneNode* node : solid) {
        SVeObject* o = engineObject(node);
        if (!o)
            continue;
        saveMaterials(node);
        int here = 0;
        for (u32 i = 0; i < node->getMaterialCount() && i < o->surfaces.size(); ++i) {
            const SVeSurfaceState* s = o->surfaces[i];
            if (!s)
                continue;
            video::SMaterial& m = node->getMaterial(i);
            if (excludedFromDepth(driver, *s, m) || !depthMaterial(r, *o, *s, m))
                m.MaterialType = kExcluded;
            else
                ++here;
        }
        if (here)
            node->render();
        drawn += here;
        restoreMaterials(node);
    }
    return drawn;
}

void colourPass(SVeEngineContext& ctx, LightPrePassRenderer& r, const std::vector<scene::ISceneNode*>& solid)
{
    video::IVideoDriver* driver = ctx.driver;
    SVeLppFrameStats& stats = state().stats;
    overrideOn(driver, video::EMF_LIGHTING | video::EMF_ZBUFFER | video::EMF_ZWRITE_ENABLE, true,
        video::ECFN_LESSEQUAL, true);
    driver->setRenderTarget(r.colorDepthTargets, false, false);
    veSetRenderPass(VeRenderPass::Solid);
    for (scene::ISceneNode* node : solid) {
        SVeObject* o = engineObject(node);
        if (!o)
            continue;
        saveMaterials(node);
        for (u32 i = 0; i < node->getMaterialCount() && i < o->surfaces.size(); ++i) {
            const SVeSurfaceState* s = o->surfaces[i];
            if (!s)
                continue;
            video::SMaterial& m = node->getMaterial(i);
            if (surfaceEffect(*s)) {
                // An effect draws the surface with its own material.
                bindPresetTextures(r, *s, m);
                ++stats.effectMaterials;
                continue;
            }
            if (excludedSurface(driver, *s, m))
                continue;
            if (colourMaterial(r, *o, *s, m))
                ++stats.colourMaterials;
            else
                ++stats.fallbackMaterials; // drawn with its own material
        }
        node->render();
        restoreMaterials(node);
    }
    overrideOff(driver);
}

void reflectionPass(SVeEngineContext& ctx, LightPrePassRenderer& r, const std::vector<scene::ISceneNode*>& solid,
    video::ITexture* current)
{
    video::IVideoDriver* driver = ctx.driver;
    video::ITexture* copy = current == r.backRtt[0] ? r.backRtt[1] : r.backRtt[0];
    bool copied = false;
    veSetRenderPass(VeRenderPass::Solid);
    for (scene::ISceneNode* node : solid) {
        SVeObject* o = engineObject(node);
        if (!o)
            continue;
        bool any = false;
        for (const SVeSurfaceState* s : o->surfaces)
            any |= s && (s->slots[VE_SLOT_REFLECTIONOPTIONS].i() & 1) &&
                   (slotValue(*s, VE_SLOT_REFLECTIVITY) != 0.0f || hasMap(*s, VE_SLOT_REFLECTIVITY));
        if (!any)
            continue;
        if (!copied) {
            overrideOn(driver, video::EMF_LIGHTING | video::EMF_ZBUFFER | video::EMF_ZWRITE_ENABLE, false,
                video::ECFN_LESSEQUAL, false);
            driver->setRenderTarget(copy, false, false);
            driver->draw2DImage(current, core::position2di(0, 0));
            driver->setRenderTarget(current, false, false);
            copied = true;
        }
        saveMaterials(node);
        for (u32 i = 0; i < node->getMaterialCount() && i < o->surfaces.size(); ++i) {
            const SVeSurfaceState* s = o->surfaces[i];
            video::SMaterial& m = node->getMaterial(i);
            const bool reflects = s && (s->slots[VE_SLOT_REFLECTIONOPTIONS].i() & 1) &&
                                  (slotValue(*s, VE_SLOT_REFLECTIVITY) != 0.0f || hasMap(*s, VE_SLOT_REFLECTIVITY));
            if (!reflects || !reflectionMaterial(r, *o, *s, m, copy))
                m.MaterialType = kExcluded;
        }
        node->render();
        restoreMaterials(node);
    }
    if (copied)
        overrideOff(driver);
}

// Which nodes the collecting draw handed in (the sorted `collected` list):
// every other node that the scene manager drew is not the engine's.
bool collected(scene::ISceneNode* node)
{
    const std::vector<scene::ISceneNode*>& nodes = state().collected;
    return std::binary_search(nodes.begin(), nodes.end(), node);
}

// The scene manager sorts its solid nodes by the address of their first
// texture, which changes from run to run. Where two surfaces meet at equal
// depth the one drawn last wins, so that order showed as a few pixels along
// contact and shadow edges that differed between runs of the same scene.
// The scene graph's own order (the order nodes were made) is the same in
// every run.
void inSceneGraphOrder(std::vector<scene::ISceneNode*>& solid, const std::vector<scene::ISceneNode*>& walked)
{
    if (solid.size() < 2)
        return;
    SVeRenderState::Frame& fs = state();
    std::vector<scene::ISceneNode*>& sorted = fs.solidSorted;
    std::vector<scene::ISceneNode*>& reordered = fs.reordered;
    sorted.assign(solid.begin(), solid.end());
    std::sort(sorted.begin(), sorted.end());
    reordered.clear();
    for (scene::ISceneNode* node : walked)
        if (std::binary_search(sorted.begin(), sorted.end(), node))
            reordered.push_back(node);
    // A node drawn from outside the root's tree would be lost: then the
    // scene manager's order stays.
    if (reordered.size() == solid.size())
        solid.swap(reordered);
}

bool drawsNothing(scene::ESCENE_NODE_TYPE type)
{
    switch (type) {
    case scene::ESNT_CAMERA:
    case scene::ESNT_CAMERA_FPS:
    case scene::ESNT_CAMERA_MAYA:
    case scene::ESNT_LIGHT:
    case scene::ESNT_SKY_BOX:
    case scene::ESNT_SKY_DOME:
    case scene::ESNT_SHADOW_VOLUME:
    case scene::ESNT_EMPTY:
    case scene::ESNT_DUMMY_TRANSFORMATION:
        return true;
    default:
        return false;
    }
}

// The mesh a mesh node draws, and whether its own materials are read-only.
scene::IMesh* nodeMesh(scene::ISceneNode* node, bool& readOnly)
{
    readOnly = false;
    if (node->getType() == scene::ESNT_MESH) {
        auto* mesh = static_cast<scene::IMeshSceneNode*>(node);
        readOnly = mesh->isReadOnlyMaterials();
        return mesh->getMesh();
    }
    if (node->getType() == scene::ESNT_ANIMATED_MESH) {
        auto* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
        readOnly = animated->isReadOnlyMaterials();
        return animated->getMesh() ? animated->getMesh()->getMesh(s32(animated->getFrameNr())) : nullptr;
    }
    return nullptr;
}

void walkPlainNodes(scene::ISceneManager* smgr, scene::ISceneNode* node, SVeRenderLists& lists,
    std::vector<scene::ISceneNode*>& walked)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (!child->isVisible())
            continue; // hides its children too, as in the scene manager's draw
        walkPlainNodes(smgr, child, lists, walked);
        if (collected(child)) {
            walked.push_back(child);
            continue;
        }
        if (drawsNothing(child->getType()) || smgr->isCulled(child))
            continue;
        // The scene manager's own rule: a mesh node draws its solid and its
        // transparent materials in their passes; any other node is
        // transparent when one of its materials is.
        bool solid = false, transparent = false;
        video::IVideoDriver* driver = smgr->getVideoDriver();
        for (u32 i = 0; i < child->getMaterialCount(); ++i) {
            if (rendererTransparent(driver, child->getMaterial(i)))
                transparent = true;
            else
                solid = true;
        }
        bool readOnly = false;
        if (!nodeMesh(child, readOnly))
            solid = !transparent;
        if (solid)
            lists.plain.push_back(child);
        if (transparent)
            lists.transparent.push_back(child);
    }
}

// Solid nodes that are not the engine's: their own materials and lighting,
// into the colour target only (the depth target has no value for them).
void drawPlainSolidNodes(SVeEngineContext& ctx, LightPrePassRenderer& r, const std::vector<scene::ISceneNode*>& plain)
{
    if (plain.empty())
        return;
    ctx.driver->setRenderTarget(r.backRtt[0], false, false);
    for (scene::ISceneNode* node : plain)
        node->render(); // outside the scene manager's draw a mesh node draws its solid materials
}

// A node that is not the engine's in the transparent pass. Irrlicht's mesh
// nodes pick their materials by the scene manager's current pass, which is
// over by now: their transparent materials are drawn here.
void renderPlainTransparent(video::IVideoDriver* driver, scene::ISceneNode* node)
{
    bool readOnly = false;
    scene::IMesh* mesh = nodeMesh(node, readOnly);
    if (!mesh) {
        node->render();
        return;
    }
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
        if (!buffer)
            continue;
        const video::SMaterial& m = readOnly || i >= node->getMaterialCount() ? buffer->getMaterial()
                                                                              : node->getMaterial(i);
        if (!rendererTransparent(driver, m))
            continue;
        // A buffer its frame places (as Irrlicht's animated mesh node draws it).
        const core::matrix4* placement = veBufferPlacement(mesh, i);
        driver->setTransform(video::ETS_WORLD, placement ? node->getAbsoluteTransformation() * *placement
                                                         : node->getAbsoluteTransformation());
        driver->setMaterial(m);
        driver->drawMeshBuffer(buffer);
    }
}

} // namespace

void veCollectPlainNodes(scene::ISceneManager* smgr, SVeRenderLists& lists)
{
    if (!smgr || !smgr->getRootSceneNode())
        return;
    SVeRenderState::Frame& fs = state();
    fs.collected.clear();
    for (const auto* list : {&lists.solid, &lists.transparent, &lists.effect})
        fs.collected.insert(fs.collected.end(), list->begin(), list->end());
    std::sort(fs.collected.begin(), fs.collected.end());
    const size_t engineTransparent = lists.transparent.size();
    // The collected nodes in the order the scene graph holds them.
    fs.walked.clear();
    walkPlainNodes(smgr, smgr->getRootSceneNode(), lists, fs.walked);
    inSceneGraphOrder(lists.solid, fs.walked);
    if (lists.transparent.size() == engineTransparent)
        return;
    // Back to front, as the scene manager sorts its transparent nodes.
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    const core::vector3df eye = camera ? camera->getAbsolutePosition() : core::vector3df();
    std::stable_sort(lists.transparent.begin(), lists.transparent.end(),
        [&](scene::ISceneNode* a, scene::ISceneNode* b) {
            return a->getAbsoluteTransformation().getTranslation().getDistanceFromSQ(eye) >
                   b->getAbsoluteTransformation().getTranslation().getDistanceFromSQ(eye);
        });
}

void prepareObjectShaders(scene::ISceneNode* node)
{
    LightPrePassRenderer* r = veLightPrePass();
    SVeObject* o = r ? engineObject(node) : nullptr;
    if (!o)
        return;
    video::IVideoDriver* driver = veDriver();
    for (u32 i = 0; i < node->getMaterialCount() && i < o->surfaces.size(); ++i) {
        const SVeSurfaceState* s = o->surfaces[i];
        video::SMaterial scratch = node->getMaterial(i);
        if (!s || excludedFromDepth(driver, *s, scratch))
            continue;
        depthMaterial(*r, *o, *s, scratch);
        if (!surfaceEffect(*s))
            colourMaterial(*r, *o, *s, scratch);
    }
}

SVeLppSettings& veLppSettings() { return state().settings; }
void veLppSetPassTiming(bool on) { state().timing = on; }
const SVeLppFrameStats& veLppFrameStats() { return state().stats; }
SVeLppFrameStats& veLppFrameStatsMutable() { return state().stats; }

int veDepthPassIndex(bool normalMap, bool glossMap, bool objectTangents)
{
    return (normalMap ? 1 : 0) | (glossMap ? 2 : 0) | (normalMap && !objectTangents ? 4 : 0);
}

int veColourPassIndex(bool colour, bool luminosity, bool diffuse, bool specular, bool secondUv, bool reflective,
    bool reflectivity, bool normal, bool objectTangents, bool cube)
{
    int index = (colour ? 1 : 0) | (luminosity ? 2 : 0) | (diffuse ? 4 : 0) | (specular ? 8 : 0);
    if (luminosity && secondUv)
        index |= 32;
    if (reflective) {
        if (reflectivity)
            index |= 64;
        if (normal)
            index |= 128;
        if (normal && !objectTangents)
            index |= 16;
        if (cube)
            index |= 256;
    }
    return index;
}

video::ITexture* renderLightPrePassFrame(SVeEngineContext& ctx, bool toTexture, video::ITexture* output)
{
    LightPrePassRenderer* rp = veLightPrePass();
    video::IVideoDriver* driver = ctx.driver;
    if (!rp || !driver)
        return nullptr;
    LightPrePassRenderer& r = *rp;
    SVeRenderState::Frame& fs = state();
    SVeLppFrameStats& stats = fs.stats;
    const SVeLppSettings& settings = fs.settings;
    stats = SVeLppFrameStats();
    veSyncLppSettings(ctx);
    PassClock clock(fs.timing);
    clock.start();

    video::SColor backdrop(veBackdropColour());
    backdrop.setAlpha(0);
    driver->setRenderTarget(r.backRtt[0], true, true, backdrop);

    const SVeRenderLists& lists = veCollectedLists();
    const bool glowOn = settings.glowOn && settings.glowIntensity != 0.0f;
    const bool solidGlowing = glowOn && listGlowing(lists.solid);
    const bool transparentGlowing = glowOn && listGlowing(lists.transparent);
    const bool effectGlowing = glowOn && listGlowing(lists.effect);
    const bool glow = solidGlowing || transparentGlowing || effectGlowing || (glowOn && settings.bloomOn);
    stats.glowProcessing = glow;

    for (u32 l = 0; l < video::MATERIAL_MAX_TEXTURES; ++l)
        r.postQuad->getMaterial().TextureLayer[l].Texture = nullptr;
    r.glowRtt = nullptr;

    stats.depthMaterials = depthPass(ctx, r, lists.solid);
    clock.mark(stats, 0);
    if (stats.depthMaterials > 0) {
        overrideOn(driver, video::EMF_LIGHTING | video::EMF_ZBUFFER | video::EMF_ZWRITE_ENABLE, false,
            video::ECFN_ALWAYS, false);
        drawLights(ctx, r); // sets and empties lightRtt
        overrideOff(driver);
        runCameraEffects(r, VE_STAGE_LIGHTPOST, r.lightRtt, glow);
    }
    clock.mark(stats, 1);

    colourPass(ctx, r, lists.solid);
    drawPlainSolidNodes(ctx, r, lists.plain);
    clock.mark(stats, 2);
    runCameraEffects(r, VE_STAGE_SOLIDPOST, r.backRtt[0], glow);

    // Transparent surfaces write no depth and only the colour target.
    driver->setRenderTarget(r.backRtt[0], false, false);
    if (glow) {
        veGlSetBlendFactor(0);
        veGlSetSeparateAlpha(true);
    }
    overrideOn(driver, video::EMF_ZWRITE_ENABLE, false, video::ECFN_LESSEQUAL, false);
    veSetRenderPass(VeRenderPass::Transparent);
    for (scene::ISceneNode* node : lists.transparent) {
        SVeObject* o = engineObject(node);
        if (!o) {
            renderPlainTransparent(driver, node);
            continue;
        }
        saveMaterials(node);
        for (u32 i = 0; i < node->getMaterialCount() && i < o->surfaces.size(); ++i)
            if (const SVeSurfaceState* s = o->surfaces[i])
                bindPresetTextures(r, *s, node->getMaterial(i));
        node->render();
        restoreMaterials(node);
    }
    overrideOff(driver);
    if (glow)
        veGlSetSeparateAlpha(false);

    video::ITexture* current = runCameraEffects(r, VE_STAGE_PREPOST, r.backRtt[0], glow);
    // The occlusion and the glow wait for the next pass that reads the
    // whole image (the depth of field's, or the one that writes the
    // finished image) when no step in between reads the image (or draws on
    // it, for the occlusion), and no camera effect at the end of the chain
    // might. The display curve goes into the depth of field's last pass
    // likewise.
    const bool mlaa = settings.antialias && !r.useSmaa && !r.hdr;
    const bool lastStepsPlain = !mlaa && !cameraEffectsAt(VE_STAGE_FORWARD);
    const bool foldGlow = settings.dofOn || lastStepsPlain;
    const bool foldOcclusion = foldGlow && lists.effect.empty() && !settings.reflectionOn;
    SVePostFinish finish;
    if (glow)
        vePostGlowSource(r, current);
    if (settings.ssaoOn)
        current = vePostAmbientOcclusion(r, current, foldOcclusion ? &finish : nullptr);
    driver->setRenderTarget(current, false, false);

    if (glow) {
        veGlSetSeparateAlpha(true);
        if (transparentGlowing || effectGlowing)
            veGlSetBlendFactor(0);
    }
    veSetRenderPass(VeRenderPass::TransparentEffect);
    for (scene::ISceneNode* node : lists.effect)
        node->render();
    if (glow)
        veGlSetSeparateAlpha(false);
    driver->setRenderTarget(current, false, false);
    overrideOff(driver);

    clock.mark(stats, 3);
    if (settings.reflectionOn)
        reflectionPass(ctx, r, lists.solid, current);
    veSetRenderPass(VeRenderPass::SceneGraph);

    if (glow)
        vePostGlow(r, current, foldGlow ? &finish : nullptr);
    const bool smaa = settings.antialias && r.useSmaa;
    bool curveDone = false;
    if (settings.dofOn) {
        finish.gamma = settings.gammaOn && lastStepsPlain;
        const bool curveAsked = finish.gamma;
        // With nothing after it, the depth of field's last pass writes the
        // finished image itself.
        const bool last = lastStepsPlain && !smaa && !toTexture;
        video::ITexture* blurred = vePostDepthOfField(r, current, &finish, last ? output : nullptr, last);
        if (last && !blurred) {
            clock.mark(stats, 4);
            return nullptr;
        }
        curveDone = blurred != current && curveAsked;
        finish.gamma = false;
        current = blurred;
    }
    if (mlaa)
        current = vePostMlaa(r, current);
    current = runCameraEffects(r, VE_STAGE_FORWARD, current, glow);
    finish.gamma = settings.gammaOn && !curveDone;
    if (finish.any() && (smaa || toTexture)) {
        // The anti-aliasing (or the caller) needs the finished image in a
        // back buffer.
        video::ITexture* o = current == r.backRtt[0] ? r.backRtt[1] : r.backRtt[0];
        if (vePostFinish(r, current, finish, o))
            current = o;
        finish = SVePostFinish();
    }
    if (smaa) {
        video::ITexture* smaaResult = vePostSmaa(r, current, toTexture ? nullptr : output, toTexture);
        if (smaaResult != current) {
            clock.mark(stats, 4);
            return smaaResult;
        }
    } else if (!settings.antialias) {
        if (!fs.antialiasOffTold) {
            fs.antialiasOffTold = true;
            logMessage(LOG_INFO, "AA disabled");
        }
    }

    if (!toTexture && finish.any() && vePostFinish(r, current, finish, output)) {
        clock.mark(stats, 4);
        return nullptr;
    }
    if (toTexture) {
        clock.mark(stats, 4);
        return current;
    }
    // A framebuffer copy: pixel for pixel, and cheaper than a textured draw.
    driver->setRenderTarget(current, false, false);
    const unsigned source = veGlDrawFramebuffer();
    driver->setRenderTarget(output, false, false);
    const unsigned destination = veGlDrawFramebuffer();
    const core::dimension2du from = current->getSize();
    const core::dimension2du to = output ? output->getSize() : driver->getScreenSize();
    const int sourceRect[4] = {0, 0, int(from.Width), int(from.Height)};
    const int destinationRect[4] = {0, 0, int(to.Width), int(to.Height)};
    veGlBlit(source, sourceRect, destination, destinationRect, from != to);
    clock.mark(stats, 4);
    return nullptr;
}

void veCollectRenderLists(SVeEngineContext& ctx)
{
    veCollectedLists().clear();
    veSetRenderPass(VeRenderPass::Collect);
    ctx.sceneManager->drawAll();
    veSetRenderPass(VeRenderPass::SceneGraph);
    veCollectPlainNodes(ctx.sceneManager, veCollectedLists());
}

void veDrawLightPrePassFrame(SVeEngineContext& ctx, video::ITexture* output)
{
    veCollectRenderLists(ctx);
    renderLightPrePassFrame(ctx, false, output);
    veCollectedLists().clear();
    LightPrePassRenderer* r = veLightPrePass();
    if (r && r->debugView)
        veDrawRenderTargetThumbnails(ctx, *r);
    ctx.gui->drawAll();
    if (veEngineHooks().drawQueue2D)
        veEngineHooks().drawQueue2D();
}

void veDrawRenderTargetThumbnails(SVeEngineContext& ctx, LightPrePassRenderer& r)
{
    video::IVideoDriver* driver = ctx.driver;
    const s32 w = ctx.width, h = ctx.height;
    struct Thumb { video::ITexture* t; s32 x0, y0, x1, y1, sw, sh; };
    const Thumb thumbs[] = {
        {r.normalRtt, 0, 0, 160, 120, w, h},          {r.depthRtt, 180, 0, 340, 120, w, h},
        {r.lightRtt, 360, 0, 520, 120, w, h},         {r.shadowMap[2], 540, 0, 700, 120, 1024, 1024},
        {r.halfScreen[1], 0, 140, 160, 260, w / 2, h / 2}, {r.quarterScreen[0], 0, 270, 160, 390, w / 4, h / 4},
        {r.quarterScreen[1], 0, 400, 160, 520, w / 4, h / 4},
    };
    for (const Thumb& t : thumbs)
        if (t.t)
            driver->draw2DImage(t.t, core::recti(t.x0, t.y0, t.x1, t.y1), core::recti(0, 0, t.sw, t.sh));
    // What the light loop drew in this frame.
    char line[128];
    const SVeLppFrameStats& stats = state().stats;
    std::snprintf(line, sizeof line, "Spots=%d Points=%d Distants=%d Shadows=%d Quads=%d", stats.spots,
        stats.points, stats.distants, stats.shadows, stats.quads);
    driver->draw2DRectangle(video::SColor(100, 0, 0, 0), core::recti(200, 0, 398, 15));
    if (ctx.font)
        ctx.font->draw(core::stringw(line).c_str(), core::recti(204, 0, 600, 15), video::SColor(255, 255, 255, 255));
}
