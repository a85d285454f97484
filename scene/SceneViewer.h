#pragma once

// The scene viewer: plays one .vorn scene (scene number 1) with its music,
// lets the artist pause, scrub, loop and ride through it, and follows the
// file as it is exported again, keeping the frame on screen.

#include <cstdint>
#include <string>

// Option bits, the same as the command line's.
constexpr uint32_t VE_VIEW_SAVE_BINARY = 1;
constexpr uint32_t VE_VIEW_BINARY_ONLY = 2;
constexpr uint32_t VE_VIEW_PAUSED = 4;
constexpr uint32_t VE_VIEW_FRAMESTART = 8;
constexpr uint32_t VE_VIEW_RIDE = 16;
constexpr uint32_t VE_VIEW_MUSIC = 32;
constexpr uint32_t VE_VIEW_SYNCUPDATE = 64;
constexpr uint32_t VE_VIEW_NOIDLEINACTIVE = 128;

// Ride option bits.
constexpr int VE_RIDE_COLLISIONS = 1;
constexpr int VE_RIDE_GRAVITY = 2;
constexpr int VE_RIDE_MOUSE_LOOK = 4;

struct SVeViewerOptions {
    uint32_t flags = VE_VIEW_MUSIC | VE_VIEW_SAVE_BINARY;
    int32_t startFrame = 0;
    int32_t rideSpeed = 0;
    int32_t rideOptions = 0;
};

// How long a changed file may stay unreadable before the viewer says so.
constexpr int VE_VIEW_UPDATE_WAIT_MS = 3000;
// The text shown while the last live update failed.
extern const char* const kUpdateFailedText;

class CVeSceneViewer {
public:
    using Clock = uint32_t (*)();
    explicit CVeSceneViewer(const SVeViewerOptions& options, Clock clock = nullptr);
    ~CVeSceneViewer();
    CVeSceneViewer(const CVeSceneViewer&) = delete;
    CVeSceneViewer& operator=(const CVeSceneViewer&) = delete;

    // 0: ready to run; 1: done already (binary conversion only); -1: failed
    // (reported, or cancelled silently).
    int start(const std::string& path);
    // One pass of the main loop; false once the window closed or quit was asked.
    bool step();
    // Stops the music, deletes the scene, draws two more frames.
    void finish();

    bool paused() const { return paused_; }
    bool looping() const { return loop_; }
    bool riding() const { return riding_; }
    int sceneTime() const { return sceneTime_; }
    int pausedTime() const { return pausedTime_; }
    int lastUpdateResult() const { return lastUpdate_; }
    bool musicOn() const { return musicOn_; }
    // The frame on screen: first frame + frames per second x time / 1000.
    double frame() const;
    // Updates applied since start.
    int updates() const { return updates_; }

private:
    uint32_t now() const;
    void liveUpdate(uint32_t now);
    int currentTime(uint32_t now) const;
    void keys(uint32_t now, int t);
    void toggleRide();
    void collisionsOn();
    void drawHud(int t, uint32_t now);
    void seekMusic(int position);
    void resumeMusic(int position);

    SVeViewerOptions options_;
    Clock clock_;
    std::string path_;
    std::string folder_;
    uint32_t start_ = 0;
    bool paused_ = false;
    int pausedTime_ = 0;
    bool loop_ = false;
    bool musicOn_ = false;
    int musicOffset_ = 0;
    bool riding_ = false;
    int rideSpeed_ = 1000;
    bool redraw_ = false;
    int lastUpdate_ = 0;
    int idleCount_ = 0;
    int sceneTime_ = 0;
    int lastSentTime_ = -1;
    bool watching_ = false;
    bool updatePending_ = false;
    uint32_t updateSince_ = 0;
    uint32_t lastPoll_ = 0;
    int updates_ = 0;
    bool cursorHidden_ = false;
    // Key states of the previous pass, for toggles on the press.
    bool enterWas_ = false, spaceWas_ = false, f12Was_ = false, rightButtonWas_ = false;
    bool debugView_ = false;
    int fpsPasses_ = 0;
    uint32_t fpsStart_ = 0;
    double fps_ = 0, msPerFrame_ = 0;
};

// "Frame=%4.2f time=%dmn%dsec%d millisec=%d" for the time t (ms).
std::string viewerFrameText(int firstFrame, int framesPerSecond, int t);
// "H"/"P" values: degrees brought into (-180, 180].
float viewerSignedAngle(float degrees);

// The whole run: start, loop, finish. 0 or -1.
int runSceneViewer(const std::string& path, const SVeViewerOptions& options);

// Records the scene as the viewer shows it (its text included), frame by
// frame at fps frames per second of scene time from its start to its end,
// into PNG files frame_000000.png ... in folder (made when missing). The
// clock is the frame count, music and the idle wait are off: every run gives
// the same frames. 0, or -1 after a report.
int captureScene(const std::string& path, const SVeViewerOptions& options, const std::string& folder, int fps);
