#pragma once

#include <IReferenceCounted.h>
#include <irrTypes.h>

namespace irr::scene {
class ISceneNode;
}

// Makes the engine's own scene objects.
class IVeSceneManager : public virtual irr::IReferenceCounted {
public:
    // A node for a mesh file, or nullptr when the mesh cannot be loaded.
    virtual irr::scene::ISceneNode* addMeshNode(const char* meshFile, irr::scene::ISceneNode* parent, irr::s32 id) = 0;
    virtual irr::scene::ISceneNode* cloneNode(irr::scene::ISceneNode* node) = 0;
    virtual void setSceneTime(int milliseconds) = 0;
    virtual int getSceneTime() const = 0;
};
