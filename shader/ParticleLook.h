#pragma once

// What the particle shader receives about one emitter: a material drawn
// with the emitter tag refers to one of these, and the shader callback feeds
// its fields to the particle semantics.
struct SVeParticleLook {
    int useTextureColour = 1;
    int blendMode = 1; // 0 alpha, 1 add, 2 subtract
    float colour[4] = {0, 0, 0, 0};
    float size = 1.0f;
    float rotation = 0.0f;
    int colourKeyCount = 0;
    float colourKeyParams[8] = {};
    float colourKeyValues[9][4] = {};
    int sizeKeyCount = 0;
    float sizeKeyParams[8] = {};
    float sizeKeyValues[9] = {};
};
