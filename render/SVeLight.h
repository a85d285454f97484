#pragma once

namespace irr::scene {
class ILightSceneNode;
}

// One engine light: an Irrlicht light node plus the values the light pass
// and the forward light table read.
struct SVeLight {
    irr::scene::ILightSceneNode* node = nullptr;
    bool visible = true;
    float rawColour[3] = {1, 1, 1};
    float intensity = 1;
    int shadowOn = 0;
    float shadowColour[3] = {0, 0, 0};
    int shadowMapSize = 512;
    float shadowFuzz = 0;
    SVeLight* previous = nullptr;
    SVeLight* next = nullptr;
};
