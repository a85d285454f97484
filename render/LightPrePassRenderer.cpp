/*
 * Builds and tears down what the light pre-pass frame draws with: render targets, lookup textures,
 * pass shaders, screen quads and light volume meshes. veCreateLightPrePass checks the driver,
 * fills one record and publishes it in the shared state as its last step, so the accessors see a
 * finished renderer or null. Shader variants go through veLppShader, which compiles an entry on
 * its first request and remembers the outcome. Pass constants are stored by name with
 * veLppSetValue and sent by CVeLppPassCallBack when a material's constants are set, so they must
 * be stored before the draw. veDestroyLightPrePass undoes all this and forgets the stored values.
 */
#include "render/LightPrePassRenderer.h"

#include "base/Reporter.h"
#include "engine/EngineContext.h"
#include "fs/FileLayer.h"
#include "render/CScreenQuad.h"
#include "render/GlDevice.h"
#include "render/LppPassCallBack.h"
#include "render/RenderState.h"
#include "shader/CVeGPUProgrammingServices.h"
#include "shader/CVeManager.h"
#include "shader/ShaderProgram.h"
#include "shader/VeRenderer.h"

#include <IMaterialRendererServices.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace irr;

namespace {

using PassValue = SVeRenderState::LightPrePass::Value;

SVeRenderState::LightPrePass& state() { return veRenderState().lpp; }

// Textures without mip maps, always 32 bits, while the targets are made.
class TextureFlags {
public:
    // The old flags are saved before the new ones are set. They belong to the driver and apply to
    // each texture it makes, so an object of this class should live just as long as the block that
    // creates the textures.
    TextureFlags(video::IVideoDriver* d, bool mipMaps) : driver_(d)
    {
        mips_ = d->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
        always32_ = d->getTextureCreationFlag(video::ETCF_ALWAYS_32_BIT);
        d->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipMaps);
        d->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    }
    // Runs on leaving the block by whatever way, so later textures get the caller's settings
    // again.
    ~TextureFlags()
    {
        driver_->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mips_);
        driver_->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, always32_);
    }

private:
    video::IVideoDriver* driver_;
    bool mips_, always32_;
};

// The pass shaders ship in the engine's "shaders" folder beside the program
// (or inside a packed demo's archive); a copy under the resource folders (a
// demo's own) takes precedence. Empty when none is found, reported once per
// file: every pass of that file fails alike.
std::string passShaderPath(const char* file)
{
    // The result is checked with fileExists because the search may hand back a path that cannot be
    // opened.
    std::string found = findResourceFile(file);
    if (fileExists(found.c_str()))
        return found;
    std::vector<std::string>& reported = state().missingReported;
    for (const std::string& r : reported)
        if (r == file)
            return {};
    reported.emplace_back(file);
    reportError("Missing engine file %s: not in the current folder, the base folder '%s' or the program's "
                "folder '%s', nor in their shader folders",
                file, baseFolder().c_str(), programFolder().c_str());
    return {};
}

// Makes a render target and records it in r.owned, from which freeRecord removes it again. A zero
// side is raised to 1, since small windows divide down to nothing: 48 / 64 is 0. Null after a
// report on failure.
video::ITexture* addTarget(video::IVideoDriver* driver, LightPrePassRenderer& r, u32 w, u32 h, const char* name,
    video::ECOLOR_FORMAT format)
{
    video::ITexture* t = driver->addRenderTargetTexture(core::dimension2du(w ? w : 1, h ? h : 1), name, format);
    if (!t) {
        reportError("failed to create %s (%u x %u)", name, w, h);
        return nullptr;
    }
    r.owned.push_back(t);
    return t;
}

// Takes over the caller's reference to the image and drops it whether or not the texture could be
// made. A null image gives null, so a failed image maker can be passed straight in.
video::ITexture* imageTexture(video::IVideoDriver* driver, LightPrePassRenderer& r, const char* name,
    video::IImage* image)
{
    if (!image)
        return nullptr;
    video::ITexture* t = driver->addTexture(name, image);
    image->drop();
    if (t)
        r.owned.push_back(t);
    return t;
}

// The generator's 15 low bits: the values the formulas expect, whatever
// the C library's RAND_MAX is.
double draw15() { return double(std::rand() & 0x7FFF); }

u8 toByte(double c) { return u8(std::floor(std::fmin(std::fmax(c, 0.0), 1.0) * 255.0 + 0.5)); }

// A cone with its tip at the origin and its base at z = 1, wide enough that
// its polygon holds the unit circle. Made from Irrlicht's cone so that its
// faces wind as Irrlicht's meshes do (the light volumes cull by winding).
scene::IMesh* makeConeMesh(scene::ISceneManager* smgr, u32 segments)
{
    scene::IMesh* mesh = smgr->getGeometryCreator()->createConeMesh(1.0f, 1.0f, segments,
        video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255));
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return mesh;
    // Irrlicht's cone stands on the y axis; find which end is the tip.
    scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
    // The tip is the vertex nearest the y axis, measured by squared distance; on a tie the first
    // one found stays.
    f32 tipY = 0, tipWidth = 1e9f;
    for (u32 v = 0; v < buffer->getVertexCount(); ++v) {
        const core::vector3df& p = buffer->getPosition(v);
        const f32 width = p.X * p.X + p.Z * p.Z;
        if (width < tipWidth) {
            tipWidth = width;
            tipY = p.Y;
        }
    }
    // Rotations only (winding kept): the tip to the origin, the axis to +z.
    core::matrix4 m;
    // A polygon with its corners on the unit circle cuts inside it between them. With 8 segments
    // the edges come as near as cos(22.5 degrees) = 0.924, so the base is scaled by 1 / 0.924 =
    // 1.082 to clear the circle.
    const f32 widen = 1.0f / std::cos(core::PI / f32(segments));
    // Irrlicht multiplies row vectors, so z' = y * m[6] + z * m[10] + m[14]. With the tip at y = 1
    // this branch gives z' = 1 - 1 = 0 for the tip and z' = 1 for the base at y = 0.
    if (tipY > 0.5f) {
        // (x, y, z) -> (x, z, 1 - y)
        m[0] = widen; m[6] = -1; m[9] = widen; m[10] = 0; m[5] = 0; m[14] = 1;
    } else {
        // (x, y, z) -> (x, -z, y)
        m[0] = widen; m[6] = 1; m[9] = -widen; m[10] = 0; m[5] = 0;
    }
    smgr->getMeshManipulator()->transform(mesh, m);
    mesh->setBoundingBox(buffer->getBoundingBox());
    return mesh;
}

} // namespace

// The base class uploads first, so a stored pass value sent under the same name has the last word.
// The whole list goes to any material with perDrawValues_ set, including names its shader does not
// use.
void CVeLppPassCallBack::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    MyShaderCallBack::OnSetConstants(services, userData);
    if (!perDrawValues_)
        return;
    for (const PassValue& v : state().values)
        services->setPixelShaderConstant(v.name.c_str(), v.values, v.count);
}

// Copies the floats, so the caller's array may go away afterwards. A known name is overwritten in
// place and a new one appended; a value then stays in force for later draws until it is set again
// or the renderer is destroyed. The count is not checked against the room in the stored value.
void veLppSetValue(const char* name, const float* values, int count)
{
    std::vector<PassValue>& known = state().values;
    for (PassValue& v : known) {
        if (v.name == name) {
            std::memcpy(v.values, values, sizeof(float) * size_t(count));
            v.count = count;
            return;
        }
    }
    PassValue v;
    v.name = name;
    std::memcpy(v.values, values, sizeof(float) * size_t(count));
    v.count = count;
    known.push_back(v);
}

// Irrlicht keeps a translation in elements 12 to 14; transposed, it arrives in 3, 7 and 11. The
// transposed matrix is a temporary that ends with the statement, which is enough because
// veLppSetValue copies it.
void veLppSetMatrix(const char* name, const core::matrix4& m)
{
    // The pass shaders multiply row vectors (mul(v, M)), which reads the
    // uploaded registers as columns: hand them the transposed matrix.
    veLppSetValue(name, m.getTransposed().pointer(), 16);
}

LightPrePassRenderer* veLightPrePass() { return state().renderer; }

// Without a renderer the call does nothing and the wish is not remembered, so it has to come after
// creation.
void setRenderTargetDebugView(bool on)
{
    if (LightPrePassRenderer* r = state().renderer)
        r->debugView = on;
}

// Compiles the pass shader of one entry at most once and returns that entry, whether it worked or
// not. On failure the entry keeps its default fields apart from `attempted`, so callers must check
// it before drawing. `switches` select the variant when the program is loaded, and `reportAs`
// replaces the path in error messages.
SVePassShader& veLppShader(SVePassShader& entry, const char* file, const std::vector<std::string>& switches,
    bool perDrawValues, const char* reportAs)
{
    if (entry.attempted)
        return entry;
    // Set before the work starts, so a shader that fails is not compiled and reported again on
    // every later request.
    entry.attempted = true;
    CVeManager* manager = veManager();
    CVeGPUProgrammingServices* gpu = manager ? manager->compileService() : nullptr;
    const std::string path = passShaderPath(file);
    // passShaderPath reports a missing file once; the extra message names the shader that needed
    // it.
    if (path.empty()) {
        if (reportAs)
            reportError("failed to create shader %s", reportAs);
        return entry;
    }
    const char* shown = reportAs ? reportAs : path.c_str();
    SShaderProgram* program = loadShaderProgram(path.c_str(), switches);
    if (!program) {
        reportError("failed to create shader %s: %s", shown, lastShaderError());
        return entry;
    }
    if (!gpu || !manager->device()) {
        reportError("failed to set gpu for shader %s: no compile service", shown);
        delete program;
        return entry;
    }
    // Indexed by the program's base material number, 0 to 6, where 5 and 6 share one type. Any
    // other number falls back to solid.
    static const video::E_MATERIAL_TYPE bases[] = {video::EMT_SOLID, video::EMT_TRANSPARENT_ADD_COLOR,
        video::EMT_TRANSPARENT_VERTEX_ALPHA, video::EMT_TRANSPARENT_ALPHA_CHANNEL,
        video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, video::EMT_ONETEXTURE_BLEND, video::EMT_ONETEXTURE_BLEND};
    const int baseIndex = program->baseMaterial();
    const video::E_MATERIAL_TYPE base = baseIndex >= 0 && baseIndex <= 6 ? bases[baseIndex] : video::EMT_SOLID;
    // The entries point into the strings of program->compileMacros, so that list must not change
    // until the compile call returns. The null pair marks the end of the array.
    std::vector<SShaderMacroDef> macros;
    for (const std::string& m : program->compileMacros)
        macros.push_back({m.c_str(), ""});
    macros.push_back({nullptr, nullptr});
    // The light pass gets the stored values even when the caller did not ask for them.
    auto* callback = new CVeLppPassCallBack(manager->device(), program,
        perDrawValues || std::strcmp(file, "LppLightPass.hlsl") == 0);
    std::string error;
    const int type = gpu->addHighLevelShaderMaterialFromFiles(program->vertexPath.c_str(), program->vertexEntry(),
        VE_TARGET_VS_3_0, program->pixelPath.c_str(), program->pixelEntry(), VE_TARGET_PS_3_0, callback, base,
        reinterpret_cast<intptr_t>(program), macros.data(), &error);
    // The callback was built around the program, so it is dropped before the program is deleted.
    if (type < 0) {
        reportError("failed to set gpu for shader %s:\n%s", shown, error.c_str());
        callback->drop();
        delete program;
        return entry;
    }
    // The material renderer took its own reference: it alone keeps the
    // callback from here on.
    callback->drop();
    program->materialType = type;
    entry.program = program;
    // Plain pointer without a reference of its own; it stays valid as long as the material
    // renderer keeps the callback.
    entry.callback = callback;
    entry.materialType = type;
    return entry;
}

namespace {

// Entry i belongs to filter number i + 1, since filter 0 means no shadow.
const char* const kShadowFilters[] = {"SH0", "SH1", "SH2", "SH4", "SH8", "SH16", "SH32"};

// Compiles the passes known from the start; a failure is reported by veLppShader and does not stop
// the others. Light variants sit at kind * 8 + filter: a spotlight with SH4 is kind 2, filter 4,
// so entry 20.
void compileStartShaders(LightPrePassRenderer& r)
{
    veLppShader(r.depthClear, "LppDepthClear.hlsl", {});
    veLppShader(r.lightClear, "LppLightClear.hlsl", {});
    static const char* const kinds[] = {"DISTANT", "POINT", "SPOTLIGHT"};
    for (int kind = 0; kind < 3; ++kind) {
        for (int filter = 0; filter < 8; ++filter) {
            // Point lights have just the variant without shadow; entries 9 to 15 stay untouched.
            if (kind == 1 && filter > 0)
                continue;
            std::vector<std::string> sw = {kinds[kind]};
            if (filter > 0) {
                sw.push_back("SHADOW");
                sw.push_back(kShadowFilters[filter - 1]);
            }
            veLppShader(r.lightPass[kind * 8 + filter], "LppLightPass.hlsl", sw);
        }
    }
    veLppShader(r.shadowDepth, "LppShadowDepth.hlsl", {});
    static const char* const reflectionBits[] = {"TEX_REFLECTIVITY", "TEX_NORMAL", "COMPTANGENT"};
    // Each bit of the index turns on one switch: 5 is binary 101 and gives TEX_REFLECTIVITY and
    // COMPTANGENT. Code that picks a variant must build its index with the same bit order.
    for (int i = 0; i < 8; ++i) {
        std::vector<std::string> sw;
        for (int b = 0; b < 3; ++b)
            if (i & (1 << b))
                sw.push_back(reflectionBits[b]);
        veLppShader(r.reflectionPass[i], "ReflectionPass.hlsl", sw);
    }
}

void freeShader(SVePassShader& s)
{
    // The material type stays with the driver, which keeps the callback;
    // the program it reads goes with the renderer, after which nothing
    // draws with these material types again.
    delete s.program;
    // Back to the untried state, so no stale program pointer or material type is left behind.
    s = SVePassShader();
}

// Frees the textures, quads, meshes and the record, but not the shader programs, which must go
// through freeShader first. Failed creation calls it before any quad or mesh exists and relies on
// those pointers starting out null.
void freeRecord(video::IVideoDriver* driver, LightPrePassRenderer* r)
{
    if (!r)
        return;
    for (video::ITexture* t : r->owned)
        driver->removeTexture(t);
    delete r->lightQuad;
    delete r->spareQuad;
    delete r->postQuad;
    if (r->lightSphereMesh)
        r->lightSphereMesh->drop();
    if (r->lightConeMesh)
        r->lightConeMesh->drop();
    delete r;
}

} // namespace

// Fills the image with random vectors of non-negative components and length at most 1; the caller
// drops it. Draws outside the unit ball are thrown away and repeated, which keeps the spread even:
// (0.9, 0.5, 0.1) has the squared length 1.07 and is drawn again. Seeding restarts the C library's
// shared generator, and changing the loop or draw order changes the picture.
video::IImage* veMakeRandVecImage(video::IVideoDriver* driver, unsigned seed, unsigned size)
{
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
    if (!image)
        return nullptr;
    std::srand(seed);
    for (u32 x = 0; x < size; ++x)
        for (u32 y = 0; y < size; ++y) {
            double r, g, b;
            do {
                r = draw15() / 32767.0;
                g = draw15() / 32767.0;
                b = draw15() / 32767.0;
            } while (r * r + g * g + b * b > 1.0);
            image->setPixel(x, y, video::SColor(255, toByte(r), toByte(g), toByte(b)));
        }
    return image;
}

// Each pixel holds the cosine and sine of a random angle, moved from -1..1 into 0..1 to fit a
// byte. Angle 0 stores red 255 and green 128. Reseeds the shared generator too; the caller drops
// the image.
video::IImage* veMakeRandRotImage(video::IVideoDriver* driver, unsigned seed, unsigned size)
{
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
    if (!image)
        return nullptr;
    std::srand(seed);
    for (u32 x = 0; x < size; ++x)
        for (u32 y = 0; y < size; ++y) {
            const double a = draw15() * 6.283185307179586 / 32767.0;
            image->setPixel(x, y, video::SColor(255, toByte(std::cos(a) * 0.5 + 0.5), toByte(std::sin(a) * 0.5 + 0.5), 0));
        }
    return image;
}

video::IImage* veMakeBestFitNormalsImage(video::IVideoDriver* driver, unsigned size)
{
    // For the direction (u, v, 1) normalised, the length that, stored in 8
    // bits per channel, brings the quantised vector closest to it.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
    if (!image)
        return nullptr;
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            // Sampled at pixel centres, so u and v stay strictly between 0 and 1. That makes z the
            // largest channel, at least 1 / sqrt(3), and dividing by n[2] below cannot fail.
            const double u = (double(x) + 0.5) / double(size), v = (double(y) + 0.5) / double(size);
            const double len = std::sqrt(u * u + v * v + 1.0);
            const double n[3] = {u / len, v / len, 1.0 / len};
            double best = 1.0, bestError = 1e9;
            for (int step = 1; step <= 127; ++step) {
                // Candidate lengths that put the largest channel on an exact level.
                const double scale = double(step) / 127.0 / n[2];
                // Channel c lands on floor(n[c] / n[2] * step + 0.5) levels. For u = 0.5 and step
                // 64 this gives x = 32 and z = 64, both whole, so x loses nothing to rounding.
                double q[3], qlen = 0;
                for (int c = 0; c < 3; ++c) {
                    q[c] = std::floor(n[c] * scale * 127.0 + 0.5) / 127.0;
                    qlen += q[c] * q[c];
                }
                qlen = std::sqrt(qlen);
                if (qlen <= 0)
                    continue;
                // Cosine of the angle between the rounded and the exact direction. One minus it is
                // 0 for a perfect match and grows with the angle, whatever the length.
                const double dot = (q[0] * n[0] + q[1] * n[1] + q[2] * n[2]) / qlen;
                const double error = 1.0 - dot;
                // A strict comparison, so among equal errors the smallest step stays.
                if (error < bestError) {
                    bestError = error;
                    // This is step / 127, the value of the largest channel and not the vector's
                    // length. Step 64 gives 0.504, stored as byte 129.
                    best = scale * n[2];
                }
            }
            const u8 level = toByte(best);
            image->setPixel(x, y, video::SColor(255, level, level, level));
        }
    return image;
}

// Returns 0, or -1 with nothing published and the partly filled record freed. Needs the driver and
// scene manager in ctx. The renderer pointer is simply overwritten at the end, so an earlier
// renderer has to be destroyed first.
int veCreateLightPrePass(SVeEngineContext& ctx)
{
    video::IVideoDriver* driver = ctx.driver;
    if (!driver)
        return -1;
    if (!driver->queryFeature(video::EVDF_RENDER_TO_TARGET)) {
        reportErrorCodeBox(-1, "Driver does not support render to target");
        return -1;
    }
    if (ctx.bits != 32) {
        reportErrorCodeBox(-1, "LightPrePass only for 32bpp");
        return -1;
    }
    const u32 w = u32(ctx.width), h = u32(ctx.height);
    auto listed = [](u32 v) { return v == 256 || v == 512 || v == 1024 || v == 2048; };
    if (!driver->queryFeature(video::EVDF_TEXTURE_NPOT) && !listed(w) && !listed(h)) {
        reportErrorCodeBox(-1, "Driver does only support RenderTarget size power of two.\nUse 512x512, 1024x512 or "
                               "1024x1024 window resolution.");
        return -1;
    }
    // Shader model 3 in its GL form: GLSL programs and multiple render
    // targets (the depth pass writes two). Irrlicht's GL driver never
    // reports the D3D shader versions.
    if (!driver->queryFeature(video::EVDF_ARB_GLSL) || !driver->queryFeature(video::EVDF_MULTIPLE_RENDER_TARGETS)) {
        reportErrorCodeBox(-1, "Driver does not support Shader 3.0");
        return -1;
    }
    auto* r = new (std::nothrow) LightPrePassRenderer;
    if (!r)
        return -1;
    bool ok = true;
    {
        TextureFlags flags(driver, false);
        const video::ECOLOR_FORMAT fp16 = video::ECF_A16B16G16R16F;
        const video::ECOLOR_FORMAT colour = r->hdr ? fp16 : video::ECF_A8R8G8B8;
        // Goes on after a failure, so one run reports each target that cannot be made, while `ok`
        // stays false from the first failure on.
        auto add = [&](u32 tw, u32 th, const char* name, video::ECOLOR_FORMAT f) {
            video::ITexture* t = addTarget(driver, *r, tw, th, name, f);
            ok = ok && t;
            return t;
        };
        r->backRtt[0] = add(w, h, "backRTT[0]", colour);
        r->backRtt[1] = add(w, h, "backRTT[1]", colour);
        r->backRtt[2] = add(w, h, "backRTT[2]", colour);
        r->depthRtt = add(w, h, "depthRTT", video::ECF_R32F);
        r->normalRtt = add(w, h, "normalRTT", fp16);
        r->lightRtt = add(w, h, "lightRTT", colour);
        r->halfScreen[0] = add(w / 2, h / 2, "HalfScreen[0]", colour);
        r->halfScreen[1] = add(w / 2, h / 2, "HalfScreen[1]", colour);
        r->halfScreen[2] = add(w / 2, h / 2, "HalfScreen[2]", colour);
        r->quarterScreen[0] = add(w / 4, h / 4, "QuarterScreen[0]", colour);
        r->quarterScreen[1] = add(w / 4, h / 4, "QuarterScreen[1]", colour);
        r->eighthScreen[0] = add(w / 8, h / 8, "EighthScreen[0]", colour);
        r->eighthScreen[1] = add(w / 8, h / 8, "EighthScreen[1]", colour);
        // Keeps 8 bits per channel even when hdr gives the other colour targets 16-bit floats.
        r->sixteenthScreen[0] = add(w / 16, h / 16, "SixTeenthScreen[0]", video::ECF_A8R8G8B8);
        r->sixteenthScreen[1] = add(w / 16, h / 16, "SixTeenthScreen[1]", colour);
        r->thirtySecondScreen[0] = add(w / 32, h / 32, "ThirtyTwothScreen[0]", colour);
        r->thirtySecondScreen[1] = add(w / 32, h / 32, "ThirtyTwothScreen[1]", colour);
        r->sixtyFourthScreen[0] = add(w / 64, h / 64, "SixtyFourthScreen[0]", colour);
        r->sixtyFourthScreen[1] = add(w / 64, h / 64, "SixtyFourthScreen[1]", colour);
        r->quarterScreenR32F = add(w / 4, h / 4, "QuarterScreenR32F", video::ECF_R32F);
        r->eighthScreenR32F = add(w / 8, h / 8, "EighthScreenR32F", video::ECF_R32F);
        const u32 sides[3] = {256, 512, 1024};
        for (int i = 0; i < 3; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "shadowTexture%u", sides[i]);
            r->shadowMap[i] = add(sides[i], sides[i], name, video::ECF_R32F);
        }
    }
    if (ok) {
        // Of the textures made here, only this one asks for mip maps; the block ends the setting
        // before the noise textures are made.
        TextureFlags flags(driver, true);
        r->bestFitNormals = imageTexture(driver, *r, "NormalsFittingTexture", veMakeBestFitNormalsImage(driver, 128));
        if (!r->bestFitNormals) {
            reportError("failed to create bestFitNormalsTexture");
            ok = false;
        }
    }
    if (ok) {
        TextureFlags flags(driver, false);
        // A fixed seed: the filters' noise is the same in every run, so
        // frames (and pictures of them) repeat.
        const unsigned seed = 1u;
        r->randVec = imageTexture(driver, *r, "randVec", veMakeRandVecImage(driver, seed, 512));
        if (!r->randVec) {
            reportError("failed to create randVecTexture");
            ok = false;
        }
        // Skipped when randVec failed, so just the first failure is reported. The next seed gives
        // it a different number sequence.
        r->randRot = ok ? imageTexture(driver, *r, "randRot", veMakeRandRotImage(driver, seed + 1, 64)) : nullptr;
        if (ok && !r->randRot) {
            reportError("failed to create randRotTexture");
            ok = false;
        }
    }
    // No shaders or quads exist yet, so freeing the record is enough.
    if (!ok) {
        freeRecord(driver, r);
        return -1;
    }
    // The position in the list is the shader's colour output: normals go to output 0 and depth to
    // output 1. Swapping the pushes would swap the two images.
    r->depthNormalTargets.push_back(video::IRenderTarget(r->normalRtt));
    r->depthNormalTargets.push_back(video::IRenderTarget(r->depthRtt));
    r->colorDepthTargets.push_back(video::IRenderTarget(r->backRtt[0]));
    r->colorDepthTargets.push_back(video::IRenderTarget(r->depthRtt));

    compileStartShaders(*r);
    // Sized once, with its entries still untried. veLppShader hands out references to entries,
    // which a later resize would leave dangling.
    r->reflectiveColourPass.resize(512);

    r->lightQuad = new CScreenQuad;
    r->spareQuad = new CScreenQuad;
    r->postQuad = new CScreenQuad;
    video::SMaterial& lm = r->lightQuad->getMaterial();
    lm.setTexture(0, r->depthRtt);
    lm.setTexture(1, r->normalRtt);
    // Starts with the 512 map; slots 0, 1 and 3 hold depth, normals and the rotation noise.
    lm.setTexture(2, r->shadowMap[1]);
    lm.setTexture(3, r->randRot);
    // The noise is just 64 pixels wide, so it has to repeat to cover a larger area.
    lm.TextureLayer[3].TextureWrapU = lm.TextureLayer[3].TextureWrapV = video::ETC_REPEAT;
    // Lights add up. A shader material's base turns blending on, but after
    // a render-target change Irrlicht's basic states run last and turn it
    // off again unless the material names a blend operation.
    lm.BlendOperation = video::EBO_ADD;
    for (u32 l = 0; l < video::MATERIAL_MAX_TEXTURES; ++l) {
        // Depth and normals must be read as stored: filtering would mix neighbouring pixels and
        // invent surfaces between near and far objects.
        lm.TextureLayer[l].BilinearFilter = false;
        // Clamped so that a filter reading past the border gets the edge pixel, not one from the
        // opposite side of the screen.
        r->postQuad->getMaterial().TextureLayer[l].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        r->postQuad->getMaterial().TextureLayer[l].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        r->spareQuad->getMaterial().TextureLayer[l].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        r->spareQuad->getMaterial().TextureLayer[l].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    }
    r->postQuad->getMaterial().setTexture(0, r->halfScreen[0]);

    scene::IGeometryCreator* geometry =
        const_cast<scene::IGeometryCreator*>(ctx.sceneManager->getGeometryCreator());
    // A missing light mesh is reported but creation still succeeds, so users of either mesh must
    // check for null.
    r->lightSphereMesh = geometry->createSphereMesh(1.0f, 8, 8);
    if (!r->lightSphereMesh)
        reportError("failed to create LightSphereMesh");
    r->lightConeMesh = makeConeMesh(ctx.sceneManager, 8);
    if (!r->lightConeMesh)
        reportError("failed to create LightConeMesh");
    // Published last, when the rest of the record is filled.
    state().renderer = r;
    return 0;
}

// Does nothing when no renderer exists, so a second call is harmless. Shader programs go first,
// while the record holding their entries is still there.
void veDestroyLightPrePass(SVeEngineContext& ctx)
{
    LightPrePassRenderer* r = state().renderer;
    if (!r)
        return;
    // Cleared before anything is freed, so veLightPrePass returns null from here on.
    state().renderer = nullptr;
    freeShader(r->depthClear);
    freeShader(r->lightClear);
    freeShader(r->shadowDepth);
    for (SVePassShader& s : r->depthPass)
        freeShader(s);
    for (SVePassShader& s : r->lightPass)
        freeShader(s);
    for (SVePassShader& s : r->colourPass)
        freeShader(s);
    for (SVePassShader& s : r->reflectiveColourPass)
        freeShader(s);
    for (SVePassShader& s : r->reflectionPass)
        freeShader(s);
    for (auto& variants : r->post)
        for (SVePassShader& s : variants)
            freeShader(s);
    if (ctx.driver)
        freeRecord(ctx.driver, r);
    // Otherwise a renderer made later would start with this one's constants.
    state().values.clear();
    // Clears the shared flag and calls GL to reset blending, so the context must still be current.
    veGlSetSeparateAlpha(false);
}
