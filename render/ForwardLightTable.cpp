/*
 * Gathers the first lights of the visible list into a fixed table of five and sends that table to
 * a pixel shader that does its own lighting. veBuildForwardLightTable groups the entries by kind
 * and records where each group starts and how long it is. veUploadForwardLightTable then passes on
 * all five entries, used or not, by element name or as one register block. The build clears the
 * dirty flag; the upload looks at neither that flag nor the counts.
 */
#include "render/ForwardLightTable.h"

#include "render/SVeLight.h"

#include <irrlicht.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

void put3(float out[3], const core::vector3df& v)
{
    out[0] = v.X;
    out[1] = v.Y;
    out[2] = v.Z;
}

} // namespace

void veBuildForwardLightTable(SVeForwardLightTable& table, const SVeLight* firstVisible)
{
    int used = 0;
    const video::E_LIGHT_TYPE order[3] = {video::ELT_DIRECTIONAL, video::ELT_POINT, video::ELT_SPOT};
    int* firsts[3] = {&table.firstDistant, &table.firstPoint, &table.firstSpot};
    int* counts[3] = {&table.distantCount, &table.pointCount, &table.spotCount};
    // The list is walked once per kind while one index runs on, so the groups lie back to back and
    // earlier kinds take the room first. With 2 directional, 4 point and 1 spot light the starts
    // are 0, 2 and 5 and the counts 2, 3 and 0.
    for (int k = 0; k < 3; ++k) {
        *firsts[k] = used;
        *counts[k] = 0;
        for (const SVeLight* l = firstVisible; l && used < SVeForwardLightTable::kEntries; l = l->next) {
            const video::SLight& data = l->node->getLightData();
            if (data.Type != order[k])
                continue;
            SVeForwardLight& e = table.entries[used];
            e.colour[0] = data.DiffuseColor.r;
            e.colour[1] = data.DiffuseColor.g;
            e.colour[2] = data.DiffuseColor.b;
            // Irrlicht derives this from the parent's absolute matrix, so the parent must be up to
            // date already.
            l->node->updateAbsolutePosition();
            const core::matrix4& world = l->node->getAbsoluteTransformation();
            if (data.Type != video::ELT_DIRECTIONAL) {
                put3(e.position, world.getTranslation());
                e.invRadiusSqr = 1.0f / (data.Radius * data.Radius);
            }
            if (data.Type != video::ELT_POINT) {
                // A light shines along its node's local +z axis; normalising removes any scale the
                // matrix carries.
                core::vector3df direction(0, 0, 1);
                world.rotateVect(direction);
                put3(e.direction, direction.normalize());
            }
            if (data.Type == video::ELT_SPOT) {
                // Cosines can be compared with a dot product of unit vectors: 60 degrees becomes
                // 0.5, and a wider cone gives a smaller value.
                e.spotAngles[0] = std::cos(data.InnerCone * core::DEGTORAD);
                e.spotAngles[1] = std::cos(data.OuterCone * core::DEGTORAD);
            }
            ++used;
            ++*counts[k];
        }
    }
    table.dirty = false;
}

void veUploadForwardLightTable(const SVeForwardLightTable& table, video::IMaterialRendererServices* services,
    bool byName, int firstRegister)
{
    if (byName) {
        // Element names never change: spell them out once, not on every draw.
        static const auto names = [] {
            std::array<std::array<std::array<char, 40>, 5>, SVeForwardLightTable::kEntries> n{};
            const char* members[5] = {"LightColor", "LightPosition", "LightDirection", "InvLightRadiusSqr",
                "SpotlightAngles"};
            for (int i = 0; i < SVeForwardLightTable::kEntries; ++i)
                for (int m = 0; m < 5; ++m)
                    std::snprintf(n[i][m].data(), n[i][m].size(), "LightParams[%d].%s", i, members[m]);
            return n;
        }();
        for (int i = 0; i < SVeForwardLightTable::kEntries; ++i) {
            const SVeForwardLight& e = table.entries[i];
            services->setPixelShaderConstant(names[i][0].data(), e.colour, 3);
            services->setPixelShaderConstant(names[i][1].data(), e.position, 3);
            services->setPixelShaderConstant(names[i][2].data(), e.direction, 3);
            services->setPixelShaderConstant(names[i][3].data(), &e.invRadiusSqr, 1);
            services->setPixelShaderConstant(names[i][4].data(), e.spotAngles, 2);
        }
        return;
    }
    float block[SVeForwardLightTable::kEntries * 5 * 4] = {};
    for (int i = 0; i < SVeForwardLightTable::kEntries; ++i) {
        const SVeForwardLight& e = table.entries[i];
        // An entry takes five registers of four floats, so entry 2 starts at float 40, register
        // firstRegister + 10. Shorter members leave the rest of their register at zero.
        float* c = block + i * 20;
        std::memcpy(c, e.colour, sizeof e.colour);
        std::memcpy(c + 4, e.position, sizeof e.position);
        std::memcpy(c + 8, e.direction, sizeof e.direction);
        c[12] = e.invRadiusSqr;
        std::memcpy(c + 16, e.spotAngles, sizeof e.spotAngles);
    }
    services->setPixelShaderConstant(block, firstRegister, SVeForwardLightTable::kEntries * 5);
}
