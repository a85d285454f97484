#pragma once

#include <vector3d.h>

#include <cstdint>
#include <string>

// Run mode 1: one mesh turned in a lit window. The arrow keys and the left
// mouse button turn it, Up/Down and the wheel move the camera, a skinned
// mesh plays at 30 frames per second, Escape ends.
class CVeObjectViewer {
public:
    // Loads the object and sets the scene up; -1 after reporting when the
    // mesh cannot be loaded.
    int start(const std::string& path);
    // One pass of the loop: input, animation frame, one engine frame.
    void step();
    // Deletes the object.
    void finish();

    // The clock the animation follows (the engine timer unless replaced).
    void setClock(uint32_t (*clock)()) { clock_ = clock; }

private:
    float radius_ = 20.0f;
    float yaw_ = 0.0f, pitch_ = 0.0f, z_ = 0.0f;
    irr::core::vector3df centre_; // the camera looks along +z through the object's middle
    int mouseX_ = 0, mouseY_ = 0, wheel_ = 0;
    bool dragging_ = false;
    int frames_ = 1;
    uint32_t t0_ = 0;
    uint32_t (*clock_)() = nullptr;
};

// The driver: start, loop while the device runs and Escape is not pressed,
// finish. 0, or -1 when the object could not be loaded.
int veRunObjectViewer(const std::string& path);
