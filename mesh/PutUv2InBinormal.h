#pragma once

namespace irr::scene {
class IMesh;
}

// Copies the second texture coordinates of `sourceMesh` (2-coordinate
// vertices) into the binormals (X, Y) of `tangentMesh`, its tangent copy.
// Both meshes must match buffer by buffer and index by index; 0, or -1 after
// logging the first mismatch.
int putUV2inBinormal(irr::scene::IMesh* tangentMesh, irr::scene::IMesh* sourceMesh);
