#include "scene/SceneChannels.h"
#include "scene/SceneReader.h"
#include "scene/SceneText.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/support/ReporterCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Channel values are frame numbers times a tag, so a linked channel names itself.
std::string chan(const std::string& name, float tag)
{
    return channelText(name, {tag, tag * 2.0f, tag * 3.0f});
}

const std::string SCENE = std::string(R"(FORM VORN
SCEN {
  NAME "show.lws" FNAM "C:\\show\\show.lws"
  PRPS {
    PROP int "frameStart" 10 PROP int "frameEnd" 12 PROP float "framesPerSecond" 25
    PROP int "renderOpts" 5 PROP string "loadAudio" "C:\\music\\song.mp3" PROP float "audioStartTime" 1.5
    PROP int "numPoints" 99
  }
  CHAN { NAME "renderCamera" TYPE 2 VALS { VRUN 3 1 } }
}
BKDR { PRPS { PROP int "type" 1 PROP vec "zenith" 0.1 0.2 0.3 PROP vec "nadir" 1 1 1 PROP float2 "squeeze" 2 3 } }
CLSP { PRPS { PROP int "ColorSpaceViewer" 2 PROP int "ColorSpace8BitFiles" 3 PROP int "ColorSpaceOutputAlpha" 4 } }
PROC {
  PRPS { PROP int "GlowEffect" 1 PROP float "GlowIntensity" 0.5 PROP float "ColorSaturation" 0.25 }
  IMFL { NAME "Other" PRPS { PROP string "filename" "ignored.fx" } }
  IMFL { NAME "VornPostProc"
         PRPS { PROP string "filename" "streak.fx" PROP int "useframe" 1 PROP int "startframe" 11 PROP int "endframe" 12 }
         SHAD { PRPS { PROP float "Amount" 0.5 PROP vec "StreakPos" 1 2 3 PROP vec "Tint" 4 5 6 PROP int "Odd" 7 } } }
  IMFL { NAME "VornRenderSettings"
         PRPS { PROP int "CH_STREAK_ENABLE" 1 PROP float "CH_STREAK_ANGLE" 0.5 PROP vec "CH_STREAK_COLORKEY" 1 2 3
                PROP float "CH_CAMERARANGE_MIN" 0.5 PROP float "CH_CAMERARANGE_MAX" 900 } }
}
OBJE { NAME "Face" FNAM "Face.lwo"
  PRPS { PROP int "numPoints" 8 PROP int "numPolygons" 6 PROP int "shadowOpts" 2 PROP int "flags" 4 }
  MMIX { PRPS { PROP string "aah" "Phoneme.aah" PROP string "smile" "Smile" PROP string "blink" "Blink" PROP int "x" 1 } } }
OBJE { NAME "Lonely" FNAM "Lonely.lwo" }
LIGH { NAME "Key" PRPS { PROP vec "ambient" 0.1 0.1 0.1 PROP int "type" 2 PROP float2 "coneAngles" 0.5 0.1
                         PROP vec "rawColor" 1 0.5 0.25 PROP float "intensity" 2 PROP float "range" 10 } }
CAME { NAME "Cam" PRPS { PROP float "zoomFactor" 3.2 PROP float2 "fovAngles" 1 0.75 PROP int "flags" 9
                         PROP int2 "resolution" 640 480 } }
SOBJ { NAME "Face" FNAM "Face.lwo"
  SURF { NAME "Skin" PRPS { PROP vec "BaseColor" 0.5 0.4 0.3 PROP float "Diffuse" 0.8 PROP int "Sidedness" 1
                           PROP string "BaseColor_tex_image" "skin.png" PROP int "BaseColor_tex_proj" 5
                           PROP int "BaseColor_tex_colorspace" 1 PROP float "AlphaOptions" 3 }
         SSHA { PRPS { PROP string "filename" "skin.hlsl" PROP int "applytosurface" 1 PROP int "useframe" 1 }
                SHAD { PRPS { PROP float "Wet" 0.2 } } } }
  SURF { NAME "Eyes" }
}
FXEM { NAME "Sparks" PRPS { PROP int "FxEmitterType" 0 PROP vec "Velocity" 1 2 3 PROP float "VelocityP" 0.5
                           PROP float2 "LifeTime" 50 75 PROP float "HV.ParticleSize" 0.25
                           PROP int "HV.Grad.2.Channel" 35 PROP int "HV.Grad.2.nKeys" 3
                           PROP string "HV.Grad.2.KeyFloats" "0.5 1.5 2.5" PROP int "HV.Grad.9.Channel" 1 }
       HVSH { PRPS { PROP string "filename" "hv.fx" } SHAD { PRPS { PROP float "Glow" 1 } } } }
CGRP { NAME "MC" )") + chan("CameraSelector", 100) + R"( }
CGRP { NAME "Global" )" + chan("ColorSaturation", 1) + chan("AmbientColor.R", 2) + chan("AmbientColor.G", 3) + R"( }
CGRP { NAME "Vorn"
  CGRP { NAME "VornPostProc" CGRP { NAME "streak.fx" )" + chan("Amount", 4) + chan("StreakPos.R", 5) +
    chan("StreakPos.G", 6) + chan("StreakPos.B", 7) + chan("Tint.X", 8) + chan("Tint.R", 9) + R"( } }
  CGRP { NAME "VornRenderSettings" )" + chan("CH_STREAK_ANGLE", 10) + chan("CH_STREAK_COLORKEY.G", 11) +
    chan("CH_CAMERARANGE_MIN", 12) + R"( }
}
CGRP { NAME "Vorn.World:Face" )" + chan("Position.X", 13) + chan("Scale.Z", 14) + R"( }
CGRP { NAME "Face"
  CGRP { NAME "Phoneme" )" + chan("aah", 15) + R"( }
  CGRP { NAME "MorphGroup" )" + chan("Smile", 16) + R"( }
  )" + chan("Blink", 17) + R"(
}
CGRP { NAME "Key" )" + chan("Range", 18) + chan("Color.B", 19) + chan("Range", 99) + R"( }
CGRP { NAME "Cam" )" + chan("ZoomFactor", 20) + R"( }
CGRP { NAME "Surfaces" CGRP { NAME "Face" CGRP { NAME "Skin" )" + chan("Color.G", 21) + chan("Diffuse", 22) + R"(
  CGRP { NAME "Nodes" CGRP { NAME "ShaderVertexFunction:vsMain [vertex]" } CGRP { NAME "ShaderParam:Gloss x" )" +
    chan("Scalar", 23) + R"( } }
  CGRP { NAME "VornShader" CGRP { NAME "skin.hlsl" )" + chan("Wet", 24) + R"( } } } } }
CGRP { NAME "Sparks" CGRP { NAME "particlefx" )" + chan("velocity", 25) + chan("lifetime", 26) + R"( }
  CGRP { NAME "VornHVShader" CGRP { NAME "hv.fx" )" + chan("Glow", 27) + R"( } } }
CGRP { NAME "L1" CGRP { NAME "L2" CGRP { NAME "L3" CGRP { NAME "L4" CGRP { NAME "L5" )" + chan("Kept", 28) + R"(
  CGRP { NAME "L6" )" + chan("Dropped", 29) + R"( } } } } } }
)";

// Which channel a reference links, by the tag of its first sample.
float tagOf(const SVeScene& s, VeChannelRef ref) { return ref < 0 ? -1.0f : channelSample(s, ref, 0); }

} // namespace

TEST(SceneReader, ReadsSettingsAndStaticRecords)
{
    auto s = sceneFromText(SCENE);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->text(s->settings.name), "show.lws");
    EXPECT_STREQ(s->text(s->settings.fileName), "C:\\show\\show.lws");
    EXPECT_EQ(s->settings.firstFrame, 10);
    EXPECT_EQ(s->settings.lastFrame, 12);
    EXPECT_EQ(s->settings.framesPerSecond, 25.0f);
    EXPECT_EQ(s->settings.renderOptions, 5);
    EXPECT_STREQ(s->text(s->settings.audioFile), "C:\\music\\song.mp3");
    EXPECT_EQ(s->settings.audioStartTime, 1.5f);
    EXPECT_EQ(s->backdrop.type, 1);
    EXPECT_EQ(s->backdrop.zenith[2], 0.3f);
    EXPECT_EQ(s->backdrop.squeeze[1], 3.0f);
    EXPECT_EQ(s->colorSpace[VE_CS_VIEWER], 2);
    EXPECT_EQ(s->colorSpace[VE_CS_8BIT_FILES], 3);
    EXPECT_EQ(s->colorSpace[VE_CS_OUTPUT_ALPHA], 4);

    ASSERT_EQ(s->processing.filters.size(), 3u);
    EXPECT_EQ(s->processing.filters[0].kind, VeFilterKind::Other);
    EXPECT_STREQ(s->processing.filters[0].shaderFile, "") << "other filters keep nothing";
    const SVeImageFilter& post = s->processing.filters[1];
    EXPECT_EQ(post.kind, VeFilterKind::PostProcessing);
    EXPECT_STREQ(post.shaderFile, "streak.fx");
    EXPECT_EQ(post.useFrame, 1);
    EXPECT_EQ(post.startFrame, 11);
    EXPECT_EQ(post.endFrame, 12);
    ASSERT_EQ(post.params.size(), 4u);
    EXPECT_FALSE(post.params[0].vector);
    EXPECT_TRUE(post.params[3].vector) << "an int parameter becomes a zero vector";
    EXPECT_EQ(post.params[3].value.value[0], 0.0f);
    EXPECT_EQ(s->processing.renderSettings.ints[VE_RS_STREAK_ENABLE], 1);
    EXPECT_EQ(s->processing.renderSettings.values[VE_RS_STREAK_COLORKEY].value[2], 3.0f);

    ASSERT_EQ(s->objects.size(), 2u);
    const SVeSceneObject& face = s->objects[0];
    EXPECT_STREQ(s->text(face.name), "Face");
    EXPECT_EQ(face.shadowOptions, 2);
    EXPECT_EQ(face.flags, 4);
    ASSERT_EQ(face.morphs.size(), 3u) << "only string properties are morph entries";
    EXPECT_STREQ(s->text(face.morphs[0].morphName), "aah");
    EXPECT_STREQ(s->text(face.morphs[0].channelPath), "Phoneme.aah");

    ASSERT_EQ(s->surfaceLists.size(), 1u);
    ASSERT_EQ(s->surfaceLists[0].surfaces.size(), 2u);
    const SVeSurface& skin = s->surfaceLists[0].surfaces[0];
    EXPECT_STREQ(s->text(skin.name), "Skin");
    EXPECT_EQ(skin.slots[0].kind, VeValueKind::Color);
    EXPECT_EQ(skin.slots[0].value.value[1], 0.4f);
    EXPECT_STREQ(s->text(skin.slots[0].textureImage), "skin.png");
    EXPECT_EQ(skin.slots[0].textureProjection, 5);
    EXPECT_EQ(skin.slots[0].textureColorSpace, 1);
    EXPECT_EQ(skin.slots[2].kind, VeValueKind::Float);
    EXPECT_EQ(skin.slots[31].kind, VeValueKind::Int);
    EXPECT_EQ(skin.slots[31].intValue, 1);
    EXPECT_TRUE(skin.shader.present);
    EXPECT_EQ(skin.shader.applyToSurface, 1);
    EXPECT_STREQ(skin.shader.file, "skin.hlsl");

    const SVeEmitter& e = s->emitters.at(0);
    EXPECT_EQ(e.hv.particleSize, 0.25f);
    EXPECT_EQ(e.hv.gradients[2].channel, 35);
    EXPECT_EQ(e.hv.gradients[2].keys[2], 2.5f);
    EXPECT_STREQ(e.hvShaderFile, "hv.fx");
    EXPECT_EQ(e.lifeTime2, 75.0f);
}

TEST(SceneReader, LinksChannelsByTheirGroupPaths)
{
    auto s = sceneFromText(SCENE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(tagOf(*s, s->settings.cameraSelector), 100.0f);
    EXPECT_EQ(tagOf(*s, s->settings.renderCamera), 1.0f);
    EXPECT_EQ(tagOf(*s, s->processing.colorSaturation.channel), 1.0f);
    EXPECT_EQ(s->processing.glowIntensity.channel, -1);

    const SVeImageFilter& post = s->processing.filters[1];
    EXPECT_EQ(tagOf(*s, post.params[0].value.channel[0]), 4.0f);
    // StreakPos has no .X channel, so .R .G .B animate it; Tint has .X and takes it.
    EXPECT_EQ(tagOf(*s, post.params[1].value.channel[0]), 5.0f);
    EXPECT_EQ(tagOf(*s, post.params[1].value.channel[2]), 7.0f);
    EXPECT_EQ(tagOf(*s, post.params[2].value.channel[0]), 8.0f);
    EXPECT_EQ(post.params[2].value.channel[1], -1);

    const SVeRenderSettings& rs = s->processing.renderSettings;
    EXPECT_EQ(tagOf(*s, rs.values[VE_RS_STREAK_ANGLE].channel[0]), 10.0f);
    EXPECT_EQ(tagOf(*s, rs.values[VE_RS_STREAK_COLORKEY].channel[1]), 11.0f);
    EXPECT_EQ(rs.values[VE_RS_CAMERARANGE_MIN].channel[0], -1) << "the camera range is never animated";

    const SVeSceneObject& face = s->objects[0];
    EXPECT_EQ(tagOf(*s, face.motion[0]), 13.0f);
    EXPECT_EQ(tagOf(*s, face.motion[8]), 14.0f);
    EXPECT_EQ(face.motion[1], -1);
    EXPECT_EQ(face.surfaceList, 0);
    EXPECT_EQ(s->objects[1].surfaceList, -1);
    EXPECT_EQ(tagOf(*s, face.morphs[0].channel), 15.0f) << "Phoneme.aah: subgroup Phoneme, channel aah";
    EXPECT_EQ(tagOf(*s, face.morphs[1].channel), 16.0f) << "Smile: found in MorphGroup";
    EXPECT_EQ(tagOf(*s, face.morphs[2].channel), 17.0f) << "Blink: a channel of the object's group";

    const SVeSceneLight& key = s->lights[0];
    EXPECT_EQ(tagOf(*s, key.ambient.channel[0]), 2.0f);
    EXPECT_EQ(tagOf(*s, key.ambient.channel[1]), 3.0f);
    EXPECT_EQ(key.ambient.channel[2], -1);
    EXPECT_EQ(tagOf(*s, key.range.channel), 18.0f) << "the first match in file order";
    EXPECT_EQ(tagOf(*s, key.color.channel[2]), 19.0f);
    EXPECT_EQ(tagOf(*s, s->cameras[0].zoomFactor.channel), 20.0f);

    const SVeSurface& skin = s->surfaceLists[0].surfaces[0];
    EXPECT_EQ(tagOf(*s, skin.slots[0].value.channel[1]), 21.0f);
    EXPECT_EQ(tagOf(*s, skin.slots[2].value.channel[0]), 22.0f);
    EXPECT_STREQ(skin.shader.vertexFunction, "vsMain");
    ASSERT_EQ(skin.shader.params.size(), 2u);
    EXPECT_EQ(tagOf(*s, skin.shader.params[0].value.channel[0]), 24.0f);
    EXPECT_STREQ(skin.shader.params[1].name, "Gloss");
    EXPECT_EQ(tagOf(*s, skin.shader.params[1].value.channel[0]), 23.0f);

    const SVeEmitter& e = s->emitters[0];
    EXPECT_EQ(tagOf(*s, e.velocityScale.channel), 25.0f);
    EXPECT_EQ(tagOf(*s, e.lifeTime.channel), 26.0f);
    EXPECT_EQ(tagOf(*s, e.hvParams.at(0).value.channel[0]), 27.0f);
}

TEST(SceneReader, KeepsFiveLevelsOfGroups)
{
    auto s = sceneFromText(SCENE);
    ASSERT_NE(s, nullptr);
    bool kept = false, dropped = false;
    for (const SVeChannel& c : s->channels) {
        kept |= std::string(s->text(c.name)) == "Kept";
        dropped |= std::string(s->text(c.name)) == "Dropped";
    }
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dropped);
}

TEST(SceneReader, NodeShaderNameWinsOverTheSurfaceShaderFile)
{
    auto s = sceneFromText(R"(FORM VORN
SOBJ { NAME "Obj" FNAM "Obj.lwo" SURF { NAME "S" SSHA { PRPS { PROP string "filename" "old.hlsl" } } } }
CGRP { NAME "Surfaces" CGRP { NAME "Obj" CGRP { NAME "S" CGRP { NAME "Nodes"
  CGRP { NAME "Shader:new.hlsl [node 3]" } CGRP { NAME "ShaderPixelFunction:psMain" } } } } }
)");
    ASSERT_NE(s, nullptr);
    const SVeSurfaceShader& sh = s->surfaceLists[0].surfaces[0].shader;
    EXPECT_TRUE(sh.present);
    EXPECT_STREQ(sh.file, "new.hlsl");
    EXPECT_STREQ(sh.pixelFunction, "psMain");
}

TEST(SceneReader, OpensOnlyReadableVornPaths)
{
    ReporterCapture capture;
    const std::string dir = std::string(VE_BINARY_DIR) + "/tests/scene/";
    const std::vector<unsigned char> bytes = sceneBytes(SCENE);
    for (const char* name : {"reader.vorn", "reader.dat"}) {
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto scene = openScene((dir + "reader.vorn").c_str());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->objects.size(), 2u);
    closeScene(scene);
    EXPECT_EQ(scene, nullptr);
    EXPECT_EQ(openScene((dir + "reader.dat").c_str()), nullptr) << "only .vorn paths are read";
    EXPECT_EQ(openScene((dir + "missing.vorn").c_str()), nullptr);
    EXPECT_EQ(openScene(nullptr), nullptr);
    // Each refusal names the file and the reason: a demo part or the viewer
    // that asked only names the file.
    EXPECT_TRUE(capture.contains("reader.dat': not a .vorn scene")) << capture.all();
    EXPECT_TRUE(capture.contains("missing.vorn': the file cannot be read")) << capture.all();
}

TEST(SceneReader, UnknownChunksAndChunksInPlacesTheReaderSkipsAreIgnored)
{
    auto s = sceneFromText(R"(FORM VORN
OBJE { NAME "A" CGRP { NAME "g" CGRP { NAME "h" } } CHAN { NAME "c" VALS { VRUN 2 1 } } SURF { NAME "s" } IMFL { } }
LIGH { FNAM "not a light's" SSHA { } VALS { VRUN 1 1 } }
XXXX raw < 00 00 00 08 >
CGRP { NAME "top" PRPS { PROP int "x" 1 } }
)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->groups.size(), 1u);
    EXPECT_TRUE(s->channels.empty());
    EXPECT_TRUE(s->surfaceLists.empty());
    EXPECT_TRUE(s->processing.filters.empty());
    EXPECT_STREQ(s->text(s->objects.at(0).name), "A");
    EXPECT_STREQ(s->text(s->lights.at(0).name), "");
}
