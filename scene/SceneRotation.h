#pragma once

// Heading, pitch and bank between two sampled frames, interpolated through
// quaternions so that a turn from 350 to 10 degrees passes through 0.

struct SVeHpb {
    double h = 0.0, p = 0.0, b = 0.0;  // radians
};

struct SVeQuat {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

SVeQuat quatFromHpb(const SVeHpb& a);
SVeQuat quatSlerp(SVeQuat a, const SVeQuat& b, double t);
// The file's decomposition (transform kind 5).
SVeHpb quatToHpb(const SVeQuat& q);
// The engine's decomposition (transform kind 25), of the quaternion of `a`.
SVeHpb hpbReexpressed(const SVeHpb& a);
