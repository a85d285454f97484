#pragma once

#include <irrlicht.h>

// A skinned mesh's buffer that hangs on a frame without skin carries the
// frame's placement beside its vertices (Irrlicht's per-buffer
// transformation). Anything that takes the vertices out of such a mesh (a
// copy, a collision shape, a morph blend) has to apply it, or the buffer
// lands at the frame's origin, unturned.

// The placement of buffer b of mesh, or null when it has none (not a
// skinned mesh, or the identity).
const irr::core::matrix4* veBufferPlacement(irr::scene::IMesh* mesh, irr::u32 b);

// True when any buffer of mesh has a placement.
bool veHasBufferPlacement(irr::scene::IMesh* mesh);

// Moves the vertices of one buffer by a placement: positions fully, normals
// (and tangents; binormals too unless they hold something else) turned.
void vePlaceBuffer(irr::scene::IMeshBuffer* buffer, const irr::core::matrix4& placement, bool binormals = true);

// Places each buffer of `copy` by the placement of the same buffer of
// `source`, of which it is a copy.
void vePlaceCopy(irr::scene::IMesh* source, irr::scene::IMesh* copy, bool binormals = true);
