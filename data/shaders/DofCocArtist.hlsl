//[VORN_BEGIN]
//title DofCocArtist
//subject Post chain, depth of field: the circle of confusion from an artist's ranges (sharp at the focused distance, fully blurred at the nearest and furthest distances) into alpha, the colour kept, at half size
//function vertexMain : vs_main
//function pixelMain : ps_main
//float DofFocalRangeMin : DofFocalRangeMin; pixel
//float DofFocalRangeMax : DofFocalRangeMax; pixel
//float DofFocalRangeFocused : DofFocalRangeFocused; pixel
//[VORN_END]

float DofFocalRangeMin;
float DofFocalRangeMax;
float DofFocalRangeFocused;

float circleOfConfusion(float depth)
{
    float f = DofFocalRangeFocused;
    float coc;
    if (depth < f)
        coc = saturate((f - depth) / max(f - DofFocalRangeMin, 0.001));
    else
        coc = saturate((depth - f) / max(DofFocalRangeMax - f, 0.001));
    // Fully blurred is 16 pixels across.
    return coc * 0.4;
}

#include "DofCocCommon.hlsl"
