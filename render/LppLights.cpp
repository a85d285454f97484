/*
 * Adds up a frame's light in one target: lights are blended onto the sum so far, each as a
 * full-screen quad or as a sphere or cone around its reach. drawLights walks the lights, has
 * renderShadowMap fill a map first for spot and distant lights with shadows on, then sets the
 * shader values and draws. Both functions work through the driver's transforms, override material
 * and render target, so renderShadowMap must put these back before the light itself is drawn.
 * veLightScreenRect narrows the quad of a point or spot light to the pixels it can reach.
 */
#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/EngineHooks.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CScreenQuad.h"
#include "render/CVeLights.h"
#include "render/GlDevice.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "surface/SurfaceState.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace irr;

namespace {

// Filled by renderShadowMap only when it returns true, and read by drawLights only then. The
// matrix leads from world space to the light's clip space.
struct ShadowResult {
    core::matrix4 viewProjection;
    float far = 1.0f;
};

// Picks one of three maps: 256 gives 0, 512 to 1023 give 1, and 1024 or more give 2.
int shadowMapIndex(int size) { return size < 512 ? 0 : size >= 1024 ? 2 : 1; }

// Turns the fuzz into a filter step from 1 to 7. A fuzz of 5 is not below 1, 2 or 4 but is below
// 8, which gives 4. The result is never 0, because drawLights keeps 0 for a light without a
// shadow.
int shadowFilter(float fuzz)
{
    const float limits[] = {1, 2, 4, 8, 16, 32};
    for (int i = 0; i < 6; ++i)
        if (fuzz < limits[i])
            return i + 1;
    return 7;
}

// Looks for the surface's first program with technique 2 and returns its material type. With -1,
// renderShadowMap falls back to the common depth material; that covers a missing surface, a shared
// program and a surface without such a program.
int shadowMaterial(const SVeSurfaceState* s)
{
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    if (!s || s->sharedProgram || !services || !services->materialType)
        return -1;
    for (int p = 0; p < s->programCount; ++p)
        if (s->techniques[p] == 2 && s->programs[p])
            return services->materialType(s->programs[p]);
    return -1;
}

// Renders a spot or distant light's shadow map; false when no visible
// object is inside the light's frustum (the light then draws unshadowed).
bool renderShadowMap(SVeEngineContext& ctx, LightPrePassRenderer& r, scene::ILightSceneNode* node,
    video::ITexture* map, ShadowResult& out)
{
    video::IVideoDriver* driver = ctx.driver;
    const video::SLight& data = node->getLightData();
    const bool directional = data.Type == video::ELT_DIRECTIONAL;
    // The depth range is the radius for a spot light, capped at 5000, and a fixed 5000 for a
    // distant light.
    float far = 5000.0f;
    if (!directional && data.Radius < 5000.0f)
        far = data.Radius;
    const core::vector3df p = node->getAbsolutePosition();
    core::vector3df d(0, 0, 1);
    node->getAbsoluteTransformation().rotateVect(d);
    d.normalize();
    const core::vector3df target = p + d;
    // A distant light looks from one unit behind its node, so geometry at the node itself still
    // lies beyond the 0.01 near plane.
    const core::vector3df eye = directional ? p - d : p;
    core::matrix4 projection;
    if (directional)
        projection.buildProjectionMatrixOrthoLH(30.0f, 30.0f, 0.01f, far);
    else
        projection.buildProjectionMatrixPerspectiveFovLH(2.0f * data.OuterCone * core::DEGTORAD, 1.0f, 0.01f, far);
    const core::vector3df toward = target - eye;
    // For a light pointing straight up or down, X and Z are both 0 and a Y up vector would be
    // parallel to the view direction, which leaves the look-at matrix undefined; Z serves instead.
    const core::vector3df up = toward.X + toward.Z == 0.0f ? core::vector3df(0, 0, 1) : core::vector3df(0, 1, 0);
    core::matrix4 view;
    view.buildCameraLookAtMatrixLH(eye, target, up);

    scene::SViewFrustum frustum;
    frustum.setFrom(projection * view);
    // The box encloses the whole frustum, so an object just outside a slanted side may still count
    // as inside. That costs a map but misses no object within the frustum. The early return below
    // comes before any driver state is changed.
    const core::aabbox3df box = frustum.getBoundingBox();
    CVeObjects* objects = veObjects();
    bool inside = false;
    for (SVeObject* o = objects ? objects->firstVisible() : nullptr; o && !inside; o = o->nextVisible)
        if (o->node && o->node->isVisible() && o->node->getTransformedBoundingBox().intersectsWithBox(box))
            inside = true;
    if (!inside)
        return false;

    // Copies are needed: getTransform returns a reference to the driver's own matrix, which the
    // next calls overwrite.
    const core::matrix4 savedView = driver->getTransform(video::ETS_VIEW);
    const core::matrix4 savedProjection = driver->getTransform(video::ETS_PROJECTION);
    driver->setTransform(video::ETS_VIEW, view);
    driver->setTransform(video::ETS_PROJECTION, projection);
    video::SOverrideMaterial& ov = driver->getOverrideMaterial();
    // The map needs an ordinary depth test with writes so that the nearest surface wins, unlike
    // the light quads, which ignore depth.
    ov.Material.ZBuffer = video::ECFN_LESSEQUAL;
    ov.Material.ZWriteEnable = true;
    driver->setRenderTarget(map, true, true, video::SColor(255, 255, 255, 255));
    const VeRenderPass pass = veRenderPass();
    veSetRenderPass(VeRenderPass::TransparentEffect);
    // One shared list serves all nodes and keeps its capacity between them. It holds a single
    // node's materials at a time, so this loop must not be nested.
    std::vector<video::SMaterial>& saved = veRenderState().lights.saved;
    for (SVeObject* o = objects->firstVisible(); o; o = o->nextVisible) {
        scene::ISceneNode* n = o->node;
        if (!n || !n->isVisible())
            continue;
        saved.clear();
        for (u32 i = 0; i < n->getMaterialCount(); ++i) {
            video::SMaterial& m = n->getMaterial(i);
            saved.push_back(m);
            // A node can have more materials than surfaces; the extra ones pass null and get the
            // common depth material.
            const int own = shadowMaterial(i < o->surfaces.size() ? o->surfaces[i] : nullptr);
            m.MaterialType = video::E_MATERIAL_TYPE(own >= 0 ? own : r.shadowDepth.materialType);
        }
        n->render();
        for (u32 i = 0; i < n->getMaterialCount() && i < saved.size(); ++i)
            n->getMaterial(i) = saved[i];
    }
    veSetRenderPass(pass);
    driver->setTransform(video::ETS_VIEW, savedView);
    driver->setTransform(video::ETS_PROJECTION, savedProjection);
    ov.Material.ZBuffer = video::ECFN_ALWAYS;
    ov.Material.ZWriteEnable = false;
    // Neither colour nor depth is cleared here, or the light of the lights already drawn would be
    // lost.
    driver->setRenderTarget(r.lightRtt, false, false);
    out.viewProjection = projection * view;
    out.far = directional ? 1.0f : far;
    return true;
}

void setVector(const char* name, const core::vector3df& v)
{
    const float values[3] = {v.X, v.Y, v.Z};
    veLppSetValue(name, values, 3);
}

void setFloat(const char* name, float v) { veLppSetValue(name, &v, 1); }

} // namespace

void drawLights(SVeEngineContext& ctx, LightPrePassRenderer& r)
{
    video::IVideoDriver* driver = ctx.driver;
    SVeLppFrameStats& stats = veLppFrameStatsMutable();
    // The driver must hold the camera's view and projection on entry. They are copied once and
    // serve every light in the loop.
    const core::matrix4 view = driver->getTransform(video::ETS_VIEW);
    const core::matrix4 projection = driver->getTransform(video::ETS_PROJECTION);
    core::matrix4 inverseView;
    view.getInverse(inverseView);
    scene::ICameraSceneNode* camera = ctx.sceneManager->getActiveCamera();
    const core::vector3df eye = camera ? camera->getAbsolutePosition() : core::vector3df();
    const float nearValue = camera ? camera->getNearValue() : 0.0f;
    const core::dimension2du targetSize = r.lightRtt ? r.lightRtt->getSize() : driver->getCurrentRenderTargetSize();

    // Emptying the light target: a clear gives what the light-clear shader
    // writes over a full-screen quad, without shading every pixel.
    driver->setRenderTarget(r.lightRtt, true, false, video::SColor(0, 0, 0, 0));
    const SVeLppSettings& settings = veLppSettings();
    video::SMaterial& quad = r.lightQuad->getMaterial();
    CVeLights* lights = veLights();
    int shader = -1;
    for (const SVeLight* l = lights ? lights->firstVisible() : nullptr; l; l = l->next) {
        scene::ILightSceneNode* node = l->node;
        if (!node || node->getID() == -1 || l->intensity == 0.0f || !node->isVisible())
            continue;
        const video::SLight& data = node->getLightData();
        // Lights of the same size class share one map. This works because each map is used for its
        // light before the next light can overwrite it.
        video::ITexture* map = r.shadowMap[shadowMapIndex(l->shadowMapSize)];
        ShadowResult shadow;
        bool shadowed = false;
        int filter = 0;
        if (data.Type != video::ELT_POINT && l->shadowOn && r.shadowDepth.ok()) {
            shadowed = renderShadowMap(ctx, r, node, map, shadow);
            if (shadowed)
                filter = shadowFilter(l->shadowFuzz);
        }
        const core::vector3df position = node->getAbsolutePosition();
        // The light shaders get positions and directions in view space. The direction is only
        // rotated, since the camera's position must not shift it.
        core::vector3df viewPosition = position;
        view.transformVect(viewPosition);
        core::vector3df viewDirection = data.Direction;
        view.rotateVect(viewDirection);
        viewDirection.normalize();
        const float radius = data.Radius;
        // Measured from the near plane rather than the eye, so a volume is chosen only when it
        // lies wholly beyond that distance. With radius 10 and near value 1, the sphere of 11.5 is
        // used from a distance above 12.5; closer in, the quad is drawn.
        const float cameraDistance = eye.getDistanceFrom(position) - nearValue;
        bool volume = false;
        float coneR = 0, coneL = 0;
        switch (data.Type) {
        case video::ELT_POINT:
            shader = 8;
            setVector("LightPosition", viewPosition);
            setFloat("InvLightRadiusSqr", 1.0f / (radius * radius));
            volume = radius * 1.15f < cameraDistance;
            ++stats.points;
            break;
        case video::ELT_SPOT: {
            // Index layout of lightPass: 0 to 7 for distant lights, 8 for point lights, 16 to 23
            // for spots. A shadowed spot with filter 4 uses 20.
            shader = 16 + filter;
            setVector("LightDirection", viewDirection);
            setVector("LightPosition", viewPosition);
            const float angles[2] = {std::cos(data.InnerCone * core::DEGTORAD), std::cos(data.OuterCone * core::DEGTORAD)};
            veLppSetValue("SpotlightAngles", angles, 2);
            setFloat("InvLightRadiusSqr", 1.0f / (radius * radius));
            coneL = radius * 1.15f;
            // The cone is widened by a tenth and lengthened by 15 percent. An outer cone of 45 and
            // radius 10 give a length of 11.5 and a base radius of about 13.5, so the rim is about
            // 17.7 from the tip. Angles that reach 90 degrees after widening have no usable
            // tangent and go to the quad.
            coneR = std::tan(data.OuterCone * 1.1f * core::DEGTORAD) * coneL;
            volume = data.OuterCone * 1.1f < 90.0f && std::sqrt(coneR * coneR + coneL * coneL) < cameraDistance;
            ++stats.spots;
            break;
        }
        case video::ELT_DIRECTIONAL:
            shader = filter;
            setVector("LightDirection", viewDirection);
            ++stats.distants;
            break;
        default: logMessage(LOG_WARN, "wrong light type"); break;
        }
        if (shader < 0 || !r.lightPass[shader].ok())
            continue;
        const float colour[3] = {data.DiffuseColor.r, data.DiffuseColor.g, data.DiffuseColor.b};
        veLppSetValue("LightColor", colour, 3);
        if (shadowed) {
            // The light pass works in view space, so the inverse view first takes a point back to
            // the world and the light's matrix then takes it into the map.
            veLppSetMatrix("ShadowWorldViewProj", shadow.viewProjection * inverseView);
            setFloat("ShadowMaxD", shadow.far);
            const float sc[3] = {l->shadowColour[0] * l->intensity, l->shadowColour[1] * l->intensity,
                l->shadowColour[2] * l->intensity};
            veLppSetValue("ShadowColor", sc, 3);
            const float side = float(map->getSize().Width);
            const float size[2] = {side, side};
            veLppSetValue("ShadowMapSize", size, 2);
            quad.setTexture(2, map);
            // The setting counts in steps of 0.00001, so a value of 5 equals the default used when
            // the switch is off.
            setFloat("ShadowEpsilon", settings.shadowEpsilonOn ? settings.shadowEpsilon * 0.00001f : 0.00005f);
            ++stats.shadows;
        }
        quad.MaterialType = video::E_MATERIAL_TYPE(r.lightPass[shader].materialType);
        // One plus one blending adds this light to the target instead of replacing what is there.
        quad.MaterialTypeParam = video::pack_textureBlendFunc(video::EBF_ONE, video::EBF_ONE);
        video::SOverrideMaterial& ov = driver->getOverrideMaterial();
        if (!volume) {
            // A point or spot light drawn over the whole screen still
            // reaches only so far: pixels outside the screen rectangle of
            // its reach are never shaded.
            int rect[4];
            // Passing the address of X relies on X, Y and Z lying next to each other in the
            // vector. The rectangle is filled only when the call returns true.
            const bool scissor = (data.Type == video::ELT_POINT || data.Type == video::ELT_SPOT) &&
                                 veLightScreenRect(projection.pointer(), &viewPosition.X, radius * 1.01f, nearValue,
                                     targetSize.Width, targetSize.Height, rect);
            veLppSetMatrix("WorldViewProjection", core::IdentityMatrix);
            ov.Material.ZBuffer = video::ECFN_ALWAYS;
            quad.BackfaceCulling = true;
            quad.FrontfaceCulling = false;
            if (scissor)
                veGlSetScissor(true, rect[0], rect[1], rect[2], rect[3]);
            r.lightQuad->render(driver);
            // Switched off after each quad, since a scissor left on would also clip the next
            // shadow map's clear and draws.
            veGlSetScissor(false, 0, 0, 0, 0);
            ++stats.quads;
            continue;
        }
        core::matrix4 world;
        scene::IMesh* mesh;
        if (data.Type == video::ELT_POINT) {
            world.setTranslation(position);
            core::matrix4 scale;
            scale.setScale(radius * 1.15f);
            // The scale is applied first and the translation last, so the sphere grows around its
            // own centre before it moves to the light.
            world = world * scale;
            mesh = r.lightSphereMesh;
        } else {
            // Only the node's rotation is taken over, so a scale on the node does not change the
            // cone; its size comes from the radius and the angle alone.
            world.setRotationDegrees(node->getAbsoluteTransformation().getRotationDegrees());
            world.setTranslation(position);
            core::matrix4 scale;
            scale.setScale(core::vector3df(coneR, coneR, coneL));
            world = world * scale;
            mesh = r.lightConeMesh;
        }
        if (!mesh || mesh->getMeshBufferCount() == 0)
            continue;
        veLppSetMatrix("WorldViewProjection", projection * view * world);
        // The volume's far side, where the scene lies in front of it: pixels
        // of the background and of surfaces behind the volume are rejected
        // by the depth test before any shading.
        ov.Material.ZBuffer = video::ECFN_GREATEREQUAL;
        quad.BackfaceCulling = false;
        quad.FrontfaceCulling = true;
        driver->setTransform(video::ETS_WORLD, world);
        driver->setMaterial(quad);
        driver->drawMeshBuffer(mesh->getMeshBuffer(0));
        if (r.debugView) {
            video::SMaterial wire;
            wire.Wireframe = true;
            wire.Lighting = false;
            wire.ZWriteEnable = false;
            driver->setMaterial(wire);
            driver->drawMeshBuffer(mesh->getMeshBuffer(0));
        }
    }
}

// Projects the eight corners of the cube around the sphere and takes their extent, so the
// rectangle can be larger than needed but not too small.
bool veLightScreenRect(const float* projectionValues, const float viewCentre[3], float reach, float nearValue,
    unsigned width, unsigned height, int rect[4])
{
    // Past this test each corner lies beyond the near plane, which keeps the division by the
    // fourth component below from hitting zero or flipping sign under a perspective projection.
    if (viewCentre[2] - reach <= nearValue)
        return false;
    core::matrix4 projection;
    projection.setM(projectionValues);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner) {
        float v[4] = {viewCentre[0] + (corner & 1 ? reach : -reach), viewCentre[1] + (corner & 2 ? reach : -reach),
            viewCentre[2] + (corner & 4 ? reach : -reach), 1};
        projection.multiplyWith1x4Matrix(v);
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], v[a] / v[3]);
            hi[a] = std::max(hi[a], v[a] / v[3]);
        }
    }
    const unsigned size[2] = {width, height};
    for (int a = 0; a < 2; ++a) {
        const float s = float(size[a]);
        // Low edges round down and high edges round up, so partly covered pixels stay in. At width
        // 801, the range -0.25 to 0.25 becomes 300 to 501. A sphere wholly off one side clamps to
        // an empty rectangle at that edge.
        rect[a] = int(std::clamp((lo[a] * 0.5f + 0.5f) * s, 0.0f, s));
        rect[a + 2] = int(std::clamp(std::ceil((hi[a] * 0.5f + 0.5f) * s), 0.0f, s));
    }
    return true;
}
