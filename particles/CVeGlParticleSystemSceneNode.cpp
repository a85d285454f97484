/*
 * Draws a particle node's live particles by OpenGL instancing: one unit quad is repeated for each
 * particle, with the emitter's record supplying the per-instance inputs. The nodes share one set
 * of GL buffers, which is built on the first draw that needs it and freed when the last node goes
 * or the device resets. A draw waits for the emitter's step, copies the records into the instance
 * buffer, lets the driver bind the material's program, then issues the quads in batches. A factory
 * function picks this node or its plain base class. The GL calls need the context to be current.
 */
#include "particles/CVeGlParticleSystemSceneNode.h"

#include "base/Reporter.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <S3DVertex.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Nine floats of 4 bytes make 36 bytes, which is both the size of a record and the stride between
// instances.
constexpr int RECORD_BYTES = CVeFxEmitter::RECORD_FLOATS * int(sizeof(float));

// The buffers every instanced node draws from: the quad's corners, its two
// triangles, and room for the particles of one node.
struct SharedInstancing {
    GLuint corners = 0;
    GLuint indices = 0;
    GLuint instances = 0;
    // Counted in records, not bytes; stays 0 until all three buffers have been built.
    int capacity = 0;
};
SharedInstancing* g_data = nullptr;
// Counts live nodes, not buffers, so it can be above zero while g_data is null. It has no locking.
int g_refs = 0;
bool g_allowed = true;

// The names the particle shader's per-instance inputs have after
// translation: position, (birth, death, 0), velocity.
const char* const INSTANCE_INPUTS[3] = {"ve_in_POSITION1", "ve_in_NORMAL1", "ve_in_TANGENT1"};

// GL keeps old errors until they are read, so leftovers would be blamed on the first step of
// createBuffers. The limit of 16 ends the loop even if glGetError never reports a clean state.
void drainErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Also handles a half-built set, because glDeleteBuffers ignores zero names. Nulling g_data is
// what makes the next draw build the buffers again.
void releaseBuffers()
{
    if (!g_data)
        return;
    const GLuint names[3] = {g_data->corners, g_data->indices, g_data->instances};
    glDeleteBuffers(3, names);
    delete g_data;
    g_data = nullptr;
}

bool failed(const char* step)
{
    if (glGetError() == GL_NO_ERROR)
        return false;
    logMessage(LOG_ERROR, "CVeGlParticleSystemSceneNode Error : %s", step);
    return true;
}

bool createBuffers()
{
    logMessage(LOG_DEBUG, "CVeGlParticleSystemSceneNode: Allocate VertexBuffer for Particles");
    drainErrors();
    g_data = new SharedInstancing;
    GLuint names[3] = {0, 0, 0};
    glGenBuffers(3, names);
    g_data->corners = names[0];
    g_data->indices = names[1];
    g_data->instances = names[2];
    static const float corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    // The corners run (0,0), (0,1), (1,1), (1,0), so 0,2,1 and 0,3,2 split the quad along its
    // diagonal and both wind counter-clockwise with y up.
    static const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    bool ok = !failed("glGenBuffers");
    if (ok) {
        glBindBuffer(GL_ARRAY_BUFFER, g_data->corners);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        ok = !failed("CreateVertexBuffer Vertex");
    }
    if (ok) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_data->indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        // While an index buffer stays bound, GL reads index pointers as offsets into it, which
        // would break draws that pass indices from client memory.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        ok = !failed("CreateIndexBuffer");
    }
    if (ok) {
        glBindBuffer(GL_ARRAY_BUFFER, g_data->instances);
        // Only reserves storage; renderInstancing fills it on each draw.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(CVeGlParticleSystemSceneNode::INSTANCE_CAPACITY) * RECORD_BYTES,
                     nullptr, GL_STREAM_DRAW);
        ok = !failed("CreateVertexBuffer Instance");
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!ok) {
        releaseBuffers();
        return false;
    }
    g_data->capacity = CVeGlParticleSystemSceneNode::INSTANCE_CAPACITY;
    return true;
}

} // namespace

CVeGlParticleSystemSceneNode::CVeGlParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                           irr::scene::ISceneManager* smgr, irr::s32 id)
    : CVeParticleSystemSceneNode(parent, smgr, id)
{
    addRefSharedData();
}

CVeGlParticleSystemSceneNode::~CVeGlParticleSystemSceneNode() { RemoveRefSharedData(); }

void CVeGlParticleSystemSceneNode::addRefSharedData() { ++g_refs; }

void CVeGlParticleSystemSceneNode::RemoveRefSharedData()
{
    --g_refs;
    if (g_refs < 0) {
        logMessage(LOG_ERROR, "CVeGlParticleSystemSceneNode: Invalid negative sharedDataRefCount=%d", g_refs);
        g_refs = 0;
    }
    if (g_refs == 0 && g_data) {
        logMessage(LOG_DEBUG, "CVeGlParticleSystemSceneNode::RemoveRefSharedData: remove VertexBuffer");
        releaseBuffers();
    }
}

// The reference count is left alone, since the nodes live on; the next draw recreates the buffers.
void CVeGlParticleSystemSceneNode::onDeviceReset()
{
    if (!g_data)
        return;
    logMessage(LOG_DEBUG, "CVeGlParticleSystemSceneNode::OnDeviceReset: remove VertexBuffer");
    releaseBuffers();
}

bool CVeGlParticleSystemSceneNode::sharedBuffersExist() { return g_data != nullptr; }

// Instancing with glVertexAttribDivisor is core from OpenGL 3.3. A version string starting "4.6"
// passes and "3.2" fails; one that doesn't start with a number, as on OpenGL ES, also gives false.
bool CVeGlParticleSystemSceneNode::available()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > 3 || (major == 3 && minor >= 3);
}

void CVeGlParticleSystemSceneNode::renderInstancing()
{
    // The emitter's second half may run on a worker thread, so this has to come before the count
    // and records are read.
    waitForStep();
    lastDrawn_ = 0;
    lastBatches_ = 0;
    if (!g_data && !createBuffers()) {
        logMessage(LOG_ERROR, "CVeGlParticleSystemSceneNode: Failed to allocate the vertex buffers");
        return;
    }
    // Particles beyond the buffer's capacity are left out of this draw. Zero must return early,
    // because mapping an empty range is a GL error.
    const int n = std::min(emitter_.getAliveCount(), g_data->capacity);
    if (n == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, g_data->instances);
    // Writing over the whole range lets the GL hand out fresh storage while
    // the last frame's draws still read the old one.
    void* records = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(n) * RECORD_BYTES,
                                     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (!records) {
        logMessage(LOG_ERROR, "CVeGlParticleSystemSceneNode: VertexBufferLock failed");
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    emitter_.copyParticles(static_cast<float*>(records), n);
    // GL_FALSE means the buffer's contents were lost while mapped, so this draw is skipped.
    const bool written = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!written)
        return;

    // The driver binds the material's program and sets its constants when
    // it draws; a triangle of one point draws nothing.
    irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
    driver->setMaterial(material_);
    driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    const irr::video::S3DVertex point[3];
    const irr::u16 triangle[3] = {0, 1, 2};
    driver->drawVertexPrimitiveList(point, 3, triangle, 1, irr::video::EVT_STANDARD, irr::scene::EPT_TRIANGLES,
                                    irr::video::EIT_16BIT);

    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint inputs[3] = {-1, -1, -1};
    for (int k = 0; k < 3 && program; ++k)
        inputs[k] = glGetAttribLocation(GLuint(program), INSTANCE_INPUTS[k]);
    // Position is the one input required; the other two may be -1, for instance when the shader
    // compiler dropped them as unused, and are then skipped below.
    if (inputs[0] < 0) {
        // Not an instanced particle program (its variant failed to build):
        // the quad list still shows the particles.
        renderNonInstancing();
        return;
    }

    glBindBuffer(GL_ARRAY_BUFFER, g_data->corners);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The pointer call captures the buffer bound at that moment, so binding the instance buffer
    // afterwards doesn't disturb the corners.
    glVertexPointer(2, GL_FLOAT, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_data->indices);
    glBindBuffer(GL_ARRAY_BUFFER, g_data->instances);
    for (GLint input : inputs) {
        if (input >= 0) {
            glEnableVertexAttribArray(GLuint(input));
            // A divisor of 1 advances the input once per quad instead of once per corner.
            glVertexAttribDivisor(GLuint(input), 1);
        }
    }
    for (int first = 0; first < n; first += BATCH) {
        const int count = std::min(BATCH, n - first);
        // The draw call takes no first instance, so each batch moves the pointers instead. A batch
        // starting at particle 100 has base 3600, with its three inputs at 3600, 3612 and 3624.
        const uintptr_t base = uintptr_t(first) * RECORD_BYTES;
        for (int k = 0; k < 3; ++k)
            if (inputs[k] >= 0)
                glVertexAttribPointer(GLuint(inputs[k]), 3, GL_FLOAT, GL_FALSE, RECORD_BYTES,
                                      reinterpret_cast<const void*>(base + uintptr_t(12 * k)));
        glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, count);
        ++lastBatches_;
    }
    for (GLint input : inputs) {
        if (input >= 0) {
            // The divisor sticks to the attribute index, so a later draw using that index would
            // otherwise step it per instance.
            glVertexAttribDivisor(GLuint(input), 0);
            glDisableVertexAttribArray(GLuint(input));
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    lastDrawn_ = n;
}

CVeParticleSystemSceneNode* veAddParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                         irr::scene::ISceneManager* smgr, irr::s32 id)
{
    irr::video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    // The order matters: available() queries GL, so it runs only once the driver is known to be
    // OpenGL. A null scene manager falls through to the base node.
    if (g_allowed && driver && driver->getDriverType() == irr::video::EDT_OPENGL && CVeGlParticleSystemSceneNode::available())
        return new CVeGlParticleSystemSceneNode(parent, smgr, id);
    return new CVeParticleSystemSceneNode(parent, smgr, id);
}

// Affects only nodes created afterwards through veAddParticleSystemSceneNode; existing ones keep
// their class.
void veAllowParticleInstancing(bool allowed) { g_allowed = allowed; }
