#pragma once

namespace irr::video {
class ITexture;
}
namespace irr::scene {
class ISceneManager;
class ISceneNode;
}
struct SVeRenderLists;
struct SVeEngineContext;
struct LightPrePassRenderer;

// Render settings the light pre-pass frame reads (the scene's and the
// camera commands' switches); all off at engine start.
struct SVeLppSettings {
    bool glowOn = false;
    float glowIntensity = 0.0f;
    bool bloomOn = false;
    bool reflectionOn = false;
    bool shadowEpsilonOn = false;
    float shadowEpsilon = 0.0f;
};
SVeLppSettings& veLppSettings();

// What one frame drew, for the debug line and for tests.
struct SVeLppFrameStats {
    int spots = 0, points = 0, distants = 0, shadows = 0, quads = 0;
    int depthMaterials = 0, colourMaterials = 0, fallbackMaterials = 0;
    int effectMaterials = 0; // drawn by their surface's effect in the colour pass
    bool glowProcessing = false;
    // With pass timing on: seconds of the depth, light, colour, transparent
    // and effect, and closing (effects, final copy) parts of the frame.
    double passSeconds[5] = {};
    // The same parts in processor time of all the process's threads.
    double passCpuSeconds[5] = {};
};
// Pass timing waits for the GL after each pass: for measurements only.
void veLppSetPassTiming(bool on);
const SVeLppFrameStats& veLppFrameStats();
SVeLppFrameStats& veLppFrameStatsMutable();

// The mono frame between begin and end of the scene: scene registration,
// the passes, the debug thumbnails, the GUI and the 2D queue. `output` is
// the render target the final image goes to (null: the back buffer).
void veDrawLightPrePassFrame(SVeEngineContext& ctx, irr::video::ITexture* output);

// The scene manager's draw that only registers: the camera, lights and sky
// box are drawn, the nodes go into veCollectedLists().
void veCollectRenderLists(SVeEngineContext& ctx);

// The passes alone (after registration); with `toTexture` the final image is
// returned instead of drawn into `output`.
irr::video::ITexture* renderLightPrePassFrame(SVeEngineContext& ctx, bool toTexture, irr::video::ITexture* output);

// Compiles the depth and colour pass variants an object's surfaces need
// (called when its surfaces are ready), so its first frame does not wait.
void prepareObjectShaders(irr::scene::ISceneNode* node);

// Adds the visible nodes that the collecting draw did not hand in (nodes
// that are not the engine's: Irrlicht's mesh, billboard, particle and other
// nodes) to the lists: solid ones to `plain`, transparent ones to
// `transparent`, which is then sorted back to front again.
void veCollectPlainNodes(irr::scene::ISceneManager* smgr, SVeRenderLists& lists);

// The light loop of the light pass (lights and their shadow maps).
void drawLights(SVeEngineContext& ctx, LightPrePassRenderer& r);

// The screen rectangle (x0, y0, x1, y1 in target pixels, rows from the
// bottom) that a sphere of `reach` around a view-space centre can cover,
// under a projection (16 floats, Irrlicht's order); false when the sphere
// reaches the near plane (then it may cover anything).
bool veLightScreenRect(const float* projection, const float viewCentre[3], float reach, float nearValue,
    unsigned width, unsigned height, int rect[4]);

// Thumbnails of the render targets.
void veDrawRenderTargetThumbnails(SVeEngineContext& ctx, LightPrePassRenderer& r);

// The surface-to-pass variant bits (exposed for tests).
int veDepthPassIndex(bool normalMap, bool glossMap, bool objectTangents);
int veColourPassIndex(bool colour, bool luminosity, bool diffuse, bool specular, bool secondUv, bool reflective,
    bool reflectivity, bool normal, bool objectTangents, bool cube);
