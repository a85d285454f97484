/*
 * Carries the post-processing and camera values of the engine context into the renderer's
 * settings, and from there into the values the shader semantics read. veSyncLppSettings does this
 * in one pass: the numbers go through clamped(), which bounds them and logs a bad one, and the
 * results land in veLppSettings() and are then copied to shaderValues. The semantics reach that
 * struct through a registered pointer into the render state, so a listener run at engine stop
 * withdraws the pointer. Which names were logged, and for which scene, is kept in the same state.
 */
#include "base/Reporter.h"
#include "engine/EngineContext.h"
#include "engine/EngineHooks.h"
#include "render/LppFrame.h"
#include "render/RenderState.h"
#include "shader/ShaderEngineValues.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

SVeRenderState::PostSettings& state() { return veRenderState().postSettings; }

// The values go with the renderer's state when the engine stops: the
// shader semantics must not read them after.
void forgetShaderValues()
{
    // Withdraws the pointer only while it is still this state's, so values registered by someone
    // else stay in place.
    if (veShaderEngineValues() == &state().shaderValues)
        veSetShaderEngineValues(nullptr);
}

// A value outside [lo, hi] (or not a number) becomes the nearest bound,
// logged once per scene and setting.
float clamped(const char* name, float v, float lo, float hi)
{
    float c = v;
    // Tested on its own because NaN compares false with both bounds and would pass through
    // unchanged. It also never equals itself, so the equality check below fails and the NaN is
    // logged like any other bad value.
    if (std::isnan(v))
        c = lo;
    else if (v < lo)
        c = lo;
    else if (v > hi)
        c = hi;
    if (c == v)
        return v;
    std::vector<std::string>& logged = state().logged;
    // A name already logged silences only the message; the bounded value is still returned.
    for (const std::string& n : logged)
        if (n == name)
            return c;
    logged.push_back(name);
    logMessage(LOG_WARN, "render setting %s = %g is out of range, clamped to %g", name, double(v), double(c));
    return c;
}

} // namespace

void veSyncLppSettings(const SVeEngineContext& ctx)
{
    const SVePostSettings& p = ctx.postSettings;
    const SVeCameraView& v = ctx.cameraView;
    SVeRenderState::PostSettings& post = state();
    // The serial starts at -1. A new serial empties the list, so a setting that is still out of
    // range is logged again for the new scene.
    if (p.sceneSerial != post.serial) {
        post.serial = p.sceneSerial;
        post.logged.clear();
    }
    SVeLppSettings& s = veLppSettings();
    const SVePostEffect& glow = p.effects[VE_POST_GLOW];
    s.glowOn = glow.on != 0;
    // Glow that is off is written as zero. Bloom, streak, SSAO, reflection and both depth-of-field
    // groups instead keep their last numbers when off, so their flag has to be checked before the
    // numbers are used.
    s.glowIntensity = s.glowOn ? clamped("glow intensity", glow.values[0], 0.0f, 100.0f) : 0.0f;
    s.glowRadius = s.glowOn ? clamped("GlowRadius", glow.values[1], 0.0f, 1024.0f) : 0.0f;

    const SVePostEffect& bloom = p.effects[VE_POST_BLOOM];
    s.bloomOn = bloom.on != 0;
    if (s.bloomOn) {
        s.bloomSpecMin = clamped("CH_BLOOM_SPECULARMIN", bloom.values[0], 0.0f, FLT_MAX);
        s.bloomCompose = clamped("CH_BLOOM_COMPOSE", bloom.values[1], 0.0f, 1.0f);
    }

    const SVePostEffect& streak = p.effects[VE_POST_STREAK];
    s.streakOn = streak.on != 0;
    if (s.streakOn) {
        static const char* const names[11] = {"CH_STREAK_GLOWMIN", "CH_STREAK_COLORKEY.R", "CH_STREAK_COLORKEY.G",
            "CH_STREAK_COLORKEY.B", "CH_STREAK_COLORKEYMATCH", "CH_STREAK_COLORIZE.R", "CH_STREAK_COLORIZE.G",
            "CH_STREAK_COLORIZE.B", "CH_STREAK_ATTENUATION", "CH_STREAK_ANGLE", "CH_STREAK_COMPOSE"};
        // The angle wraps; the attenuation keeps 1 - 0.1 x attenuation in [0, 1].
        static const float lo[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, -FLT_MAX, 0};
        // Attenuation stops at 10, where 1 - 0.1 x 10 is 0; a value of 12 would give -0.2. Entries
        // follow the order of `names`, so the three arrays must change together.
        static const float hi[11] = {1, 1, 1, 1, 1, FLT_MAX, FLT_MAX, FLT_MAX, 10, FLT_MAX, FLT_MAX};
        for (int i = 0; i < 11; ++i)
            s.streak[i] = clamped(names[i], streak.values[i], lo[i], hi[i]);
    }

    const SVePostEffect& ssao = p.effects[VE_POST_SSAO];
    s.ssaoOn = ssao.on != 0;
    if (s.ssaoOn) {
        static const char* const names[4] = {"CH_SSAO_DISTANCEREACH", "CH_SSAO_MAXDEPTHDECLINE",
            "CH_SSAO_DEPTHALIASINGEPSILON", "CH_SSAO_OUTPUTMULTIPLIER"};
        for (int i = 0; i < 4; ++i)
            s.ssao[i] = clamped(names[i], ssao.values[i], 0.0f, FLT_MAX);
    }

    const SVePostEffect& shadow = p.effects[VE_POST_SHADOW];
    s.shadowEpsilonOn = shadow.on != 0;
    s.shadowEpsilon = s.shadowEpsilonOn ? clamped("CH_SHADOW_EPSILON", shadow.values[0], 0.0f, FLT_MAX) : 0.0f;

    const SVePostEffect& reflection = p.effects[VE_POST_REFLECTION];
    s.reflectionOn = reflection.on != 0;
    if (s.reflectionOn) {
        static const char* const names[3] = {"CH_SSR_NBPIXSTEPMULT", "CH_SSR_MAXDEPTHTESTMULT", "CH_SSR_FUZZINESS"};
        for (int i = 0; i < 3; ++i)
            s.reflection[i] = clamped(names[i], reflection.values[i], 0.0f, FLT_MAX);
    }

    s.dofOn = v.dofOn != 0;
    if (s.dofOn) {
        s.focalDistance = clamped("focal distance", v.dofFocalDistance, 0.0f, FLT_MAX);
        // The lower bound stays above zero: an f-stop of 0 becomes 0.001.
        s.fStop = clamped("f-stop", v.dofFStop, 0.001f, FLT_MAX);
    }
    s.advancedDofOn = v.advancedDofOn != 0;
    if (s.advancedDofOn) {
        s.dofMinimum = clamped("CH_DOF_MINFOCUSDIST", v.advancedDofMinimum, 0.0f, FLT_MAX);
        // Each lower bound is the distance bounded just before it, which keeps minimum <= focused
        // <= maximum and makes the order of these lines matter. Given 5, 3 and 4, the result is 5,
        // 5 and 5.
        s.dofFocused = clamped("CH_DOF_FOCUSEDDIST", v.advancedDofFocused, s.dofMinimum, FLT_MAX);
        s.dofMaximum = clamped("CH_DOF_MAXFOCUSDIST", v.advancedDofMaximum, s.dofFocused, FLT_MAX);
        s.dofRadiusScale = clamped("CH_DOF_RADIUSSCALE", v.advancedDofRadiusScale, 0.0f, 16.0f);
    }
    s.gammaOn = p.colorSpaceViewer != 0;
    s.antialias = ctx.antialias;

    SVeShaderEngineValues& e = post.shaderValues;
    e.focalDistance = s.focalDistance;
    e.fStop = s.fStop;
    e.dofFocalRangeMin = s.dofMinimum;
    e.dofFocalRangeMax = s.dofMaximum;
    e.dofFocalRangeFocused = s.dofFocused;
    e.dofRadiusScale = s.dofRadiusScale;
    e.glowOn = s.glowOn;
    e.glowIntensity = s.glowIntensity;
    e.bloomOn = s.bloomOn;
    e.bloomSpecMin = s.bloomSpecMin;
    e.bloomCompose = s.bloomCompose;
    e.srrNbPixStepMult = s.reflection[0];
    e.srrMaxDepthTestMult = s.reflection[1];
    e.srrFuzziness = s.reflection[2];
    // Registered once per run, since later syncs update the same struct in place; the check also
    // keeps the stop listener from being added on every call.
    if (veShaderEngineValues() != &e) {
        veAddEngineTermListener(forgetShaderValues);
        veSetShaderEngineValues(&e);
    }
}
