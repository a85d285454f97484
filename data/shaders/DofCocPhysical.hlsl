//[VORN_BEGIN]
//title DofCocPhysical
//subject Post chain, depth of field: the circle of confusion of a thin lens (focal distance, f-stop) into alpha, the colour kept, at half size
//function vertexMain : vs_main
//function pixelMain : ps_main
//float FocalDistance : FocalDistance; pixel
//float DofMaxCoc : DofMaxCoc; pixel
//[VORN_END]

float FocalDistance;
float DofMaxCoc;

float circleOfConfusion(float depth)
{
    // A lens of aperture 1 / f-stop: the circle grows with |d - F| / d.
    return DofMaxCoc * abs(depth - FocalDistance) / max(depth, 0.001);
}

#include "DofCocCommon.hlsl"
