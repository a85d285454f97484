#pragma once

// The engine camera's operations that scenes and scripts use: range, field
// of view, depth of field, stereo, the ride animator's mode and speeds, the
// scene's camera placement and collisions. Each does nothing while the
// engine has no camera.

// Makes the engine camera's ride animator; installed as the engine's
// camera-animator hook.
namespace irr::scene {
class ICameraSceneNode;
class ISceneNodeAnimator;
}
irr::scene::ISceneNodeAnimator* veCreateCameraAnimator(irr::scene::ICameraSceneNode* camera, float rotateSpeed,
                                                       float moveSpeed, int mode);

void SetCameraRange(float nearValue, float farValue);
// Horizontal angle in degrees; the camera keeps a vertical one for the screen's shape.
void SetCameraFOV(float horizontal);
void SetCameraDOF(int on, float focalDistance, float fStop);
void SetCameraAdvancedDOF(int on, float minimum, float maximum, float focused, float radiusScale);
void SetCameraStereo(int on, float eyeSeparation, int useConvergence, float convergence);
// 1: ride with mouse look, 2: ride with drag look, anything else: the scene camera.
void SetCameraMode(int kind);
void SetCameraMoveSpeed(float speed);
void SetCameraJumpSpeed(float speed);
void PositionCamera(float x, float y, float z);
void RotateCamera(float x, float y, float z);

struct SVeCameraVector {
    float x = 0, y = 0, z = 0;
};
SVeCameraVector getCameraPosition();
// Pitch and heading of the viewing direction in degrees, each in [0, 360).
SVeCameraVector getCameraRotation();

// Collisions: objects join the collision world; the camera slides along it.
void SetObjectCollisionOn(int id);
// Takes the object out of the collision world again.
void SetObjectCollisionOff(int id);
void AutomaticCameraCollisionOn(float radius, float gravity, float offset);
void AutomaticCameraCollisionOff();

// The vertical field of view (radians) for a horizontal one (degrees).
float veVerticalFieldOfView(float horizontalDegrees, int width, int height);
