#include "mesh/ObjectViewer.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Window.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "mesh/SVeObject.h"
#include "render/CVeLights.h"
#include "scene/IVeSceneNodeAnimatorCamera.h"

#include <irrlicht.h>

#include <algorithm>

namespace {
constexpr int kObject = 1;
constexpr int kLight = 1;

// The camera at (x, y, z), looking along +z.
void placeCamera(float x, float y, float z)
{
    irr::scene::ICameraSceneNode* camera = veCamera();
    if (!camera)
        return;
    camera->setPosition(irr::core::vector3df(x, y, z));
    // The engine camera's animator places the camera every frame where the
    // scene puts it (the origin, without a scene): the viewer's place goes
    // there too, or the camera sits inside the object.
    for (irr::scene::ISceneNodeAnimator* a : camera->getAnimators())
        if (int(a->getType()) == VE_ANIMATOR_CAMERA) {
            auto* animator = static_cast<IVeSceneNodeAnimatorCamera*>(a);
            animator->setScenePosition(x, y, z);
            animator->setSceneRotation(0, 0, 0);
        }
}

// The size the camera frames: the object's largest extent. Its depth alone
// (its radius) puts the camera inside a tall or wide object that is thin
// along the view. `centre` becomes the middle of the object's box: models
// standing on the ground have their origin at their feet.
float frameSize(CVeObjects& objects, irr::core::vector3df& centre)
{
    float size = objects.GetObjectRadius(kObject); // also poses an animated object at its frame
    centre.set(0, 0, 0);
    const SVeObject* o = objects.find(kObject);
    if (o && !o->terrain && o->mesh) {
        // The node's box is the one of the pose it draws; an animated mesh's
        // own box need not be.
        const irr::core::aabbox3df& box = o->node ? o->node->getBoundingBox() : o->mesh->getBoundingBox();
        const irr::core::vector3df extent = box.getExtent();
        size = std::max({size, extent.X, extent.Y});
        centre = box.getCenter();
    }
    return size;
}

// A flat object (one extent near zero) lying along the view, a ground plane
// or a sign turned sideways, shows only its edge to the starting camera. It
// starts turned so that its face, the side its normals point to, looks
// toward the camera (which looks along +z): a level one tilted by 30 degrees,
// as if seen from above, an upright one turned to face the camera. Returns
// its largest extent when it was turned (the camera then frames that), else 0.
float faceTheCamera(const SVeObject& o, float& pitch, float& yaw)
{
    if (o.terrain || !o.mesh)
        return 0.0f;
    const irr::core::vector3df extent = o.mesh->getBoundingBox().getExtent();
    const float largest = std::max({extent.X, extent.Y, extent.Z});
    const bool level = extent.Y <= 0.01f * largest;
    const bool upright = !level && extent.X <= 0.01f * largest;
    if (largest <= 0.0f || !(level || upright))
        return 0.0f;
    float side = 0.0f;
    for (irr::u32 b = 0; b < o.mesh->getMeshBufferCount(); ++b) {
        const irr::scene::IMeshBuffer* buffer = o.mesh->getMeshBuffer(b);
        for (irr::u32 v = 0; buffer && v < buffer->getVertexCount(); ++v)
            side += level ? buffer->getNormal(v).Y : buffer->getNormal(v).X;
    }
    const float sign = side < 0.0f ? -1.0f : 1.0f;
    if (level)
        pitch = -30.0f * sign;
    else
        yaw = 90.0f * sign;
    return largest;
}
} // namespace

int CVeObjectViewer::start(const std::string& path)
{
    CVeObjects* objects = veObjects();
    CVeLights* lights = veLights();
    if (objects)
        objects->LoadObject(path.c_str(), kObject);
    if (!objects || !lights || !objects->ObjectExist(kObject)) {
        reportError("Failed to load object %s\n", path.c_str());
        return -1;
    }
    radius_ = frameSize(*objects, centre_);
    if (radius_ == 0.0f)
        radius_ = 20.0f;
    lights->MakeLight(kLight);
    lights->SetDirectionalLight(kLight, 0, 0, 1);
    ColorBackdrop(0x113366);

    mouseX_ = MouseX();
    mouseY_ = MouseY();
    wheel_ = MouseZ();
    yaw_ = pitch_ = 0.0f;
    if (const SVeObject* o = objects->find(kObject))
        radius_ = std::max(radius_, faceTheCamera(*o, pitch_, yaw_));
    objects->RotateObject(kObject, pitch_, yaw_, 0);
    z_ = centre_.Z - 1.5f * radius_;
    placeCamera(centre_.X, centre_.Y, z_);
    frames_ = objects->TotalObjectFrames(kObject);
    t0_ = clock_ ? clock_() : Timer();
    dragging_ = false;
    return 0;
}

void CVeObjectViewer::step()
{
    CVeObjects* objects = veObjects();
    if (!objects)
        return;
    bool turned = false;
    const int mx = MouseX(), my = MouseY();
    if (MouseClick() == 1) {
        // The first frame of a press only takes the position.
        if (dragging_ && (mx != mouseX_ || my != mouseY_)) {
            yaw_ -= 0.5f * float(mx - mouseX_);
            pitch_ -= 0.5f * float(my - mouseY_);
            turned = true;
        }
        dragging_ = true;
    } else {
        dragging_ = false;
    }
    mouseX_ = mx;
    mouseY_ = my;
    if (LeftKey()) {
        yaw_ += 1.0f;
        turned = true;
    } else if (RightKey()) {
        yaw_ -= 1.0f;
        turned = true;
    }
    if (turned)
        objects->RotateObject(kObject, pitch_, yaw_, 0);

    const float previousZ = z_;
    const int wheel = MouseZ();
    if (wheel != wheel_) {
        z_ += radius_ * float(wheel - wheel_) / 20.0f;
        wheel_ = wheel;
    }
    if (UpKey())
        z_ -= radius_ / 40.0f;
    else if (DownKey())
        z_ += radius_ / 40.0f;
    if (z_ != previousZ)
        placeCamera(centre_.X, centre_.Y, z_);

    if (frames_ > 1) {
        const uint32_t now = clock_ ? clock_() : Timer();
        const uint32_t loop = uint32_t(frames_) * 1000u / 30u;
        objects->SetObjectFrame(kObject, int(((now - t0_) % loop) * 30u / 1000u));
    }
    Sync();
    if (!IsWindowActive())
        Sleep(20);
}

void CVeObjectViewer::finish()
{
    if (CVeObjects* objects = veObjects())
        objects->DeleteObject(kObject);
}

int veRunObjectViewer(const std::string& path)
{
    CVeObjectViewer viewer;
    if (viewer.start(path) != 0)
        return -1;
    // A tap shorter than a frame is over before the next poll: only the
    // remembered press catches it.
    while (deviceRun() && !EscapeKeyEverPressed())
        viewer.step();
    viewer.finish();
    return 0;
}
