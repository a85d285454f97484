#pragma once

namespace irr::video {
class IMaterialRendererServices;
}
struct SVeLight;

// Up to five lights for effects that light themselves: directional lights
// first, then point lights, then spot lights, each in visible-list order.
struct SVeForwardLight {
    float colour[3] = {};
    float position[3] = {};
    float direction[3] = {};
    float invRadiusSqr = 0;
    float spotAngles[2] = {};
};

struct SVeForwardLightTable {
    static constexpr int kEntries = 5;
    SVeForwardLight entries[kEntries];
    int firstDistant = 0, distantCount = 0;
    int firstPoint = 0, pointCount = 0;
    int firstSpot = 0, spotCount = 0;
    bool dirty = true;
};

// Rebuilds the table from the visible-light list. Members a light's kind
// does not set keep their previous content.
void veBuildForwardLightTable(SVeForwardLightTable& table, const SVeLight* firstVisible);

// Uploads the table into the pixel constants of the material being set:
// by element names ("LightParams[%d].LightColor", ...) or, without names,
// as 25 four-float constants from `firstRegister`, five per entry.
void veUploadForwardLightTable(const SVeForwardLightTable& table, irr::video::IMaterialRendererServices* services,
    bool byName, int firstRegister);
