#pragma once

#include <vector>

namespace irr::scene {
class IMesh;
class ISceneNode;
}
struct SVeSurfaceState;

// One engine object: a mesh (or terrain) shown by a scene node under an ID.
struct SVeObject {
    int id = -1;
    bool staticNode = false;   // shown by a mesh scene node, else an animated (skinned) one
    bool terrain = false;
    bool hasTangents = false;
    bool needsSecondUV = false;
    bool castsShadows = false;
    bool surfacesReady = false;
    bool hasMorph = false;
    bool morphReplacedAnimation = false;
    bool visible = false;
    SVeObject* previousVisible = nullptr;
    SVeObject* nextVisible = nullptr;
    irr::scene::IMesh* mesh = nullptr;        // what the node shows (an IAnimatedMesh for skinned nodes)
    irr::scene::ISceneNode* node = nullptr;   // for a terrain: the terrain node
    std::vector<SVeSurfaceState*> surfaces;   // one per material, from the first setObjectSurfaces
};
