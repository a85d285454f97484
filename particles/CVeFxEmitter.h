#pragma once

#include "particles/IVeFxEmitter.h"

#include <matrix4.h>

#include <cstdint>
#include <vector>

class ParticlePool;

// A LightWave-style particle emitter. Particles are kept as parallel arrays in
// list order (birth order, or farthest first when sorting), so that the move
// step is a handful of straight loops the compiler vectorises.
class CVeFxEmitter : public IVeFxEmitter {
public:
    enum Nozzle { NOZZLE_BOX = 0, NOZZLE_SPHERE, NOZZLE_MESH_VERTICES, NOZZLE_MESH_NORMALS, NOZZLE_MESH_SURFACE };
    // Floats per record written by copyParticles: position, (birth, death,
    // 0), velocity.
    static constexpr int RECORD_FLOATS = 9;

    CVeFxEmitter();
    ~CVeFxEmitter() override;
    CVeFxEmitter(const CVeFxEmitter&) = delete;
    CVeFxEmitter& operator=(const CVeFxEmitter&) = delete;

    void setBirthRate(float perSecond) override;
    void setGeneratorSize(float x, float y, float z) override;
    void setParticleLimit(int count) override;
    void setWeight(float weight, float weight2) override;
    void setSpare4(float a, float b) override;
    void setResistance(float resistance, float resistance2) override;
    void setLifeTime(float life, float variation) override;
    void setVelocity(float x, float y, float z) override;
    void setExplosion(float speed) override;
    void setVibration(float speed, float vibration2) override;
    void setGravity(float x, float y, float z) override;
    void setSpare11(float x, float y, float z) override;
    void setSpare12(float f) override;
    void setParentMotion(float share) override;
    void setSpare14(float f) override;
    void setTransform(const irr::core::CMatrix4<float>& transform) override;
    void setEyePosition(float x, float y, float z) override;
    void setSortByDistance(bool on) override;
    void setNozzle(int nozzle) override;
    void setMesh(irr::scene::IMesh* mesh) override;
    int getAliveCount() const override { return aliveCount_; }
    void reset() override;
    void resetEmittedCount() override { emittedCount_ = 0; }

    // Takes the shared pool, or a private one of count records (65536 when
    // count is 0; very large counts are cut with a warning). -1 when count is
    // negative.
    int initPool(int count, bool shared);
    // Advances the emitter to timeMs (engine clock).
    void update(std::uint32_t timeMs);
    // update in two halves: the first emits (the engine-wide random numbers
    // and pools make it a render-thread step) and says whether the second,
    // which moves, retires and sorts this emitter's particles alone, is due.
    // The second may run on a worker thread.
    bool beginUpdate(std::uint32_t timeMs);
    void finishUpdate();
    // Writes at most max records of RECORD_FLOATS floats in list order.
    int copyParticles(float* out, int max) const;
    // Drops every particle and restarts the emitter on its next update;
    // with onlyIfShared, only an emitter on the shared pool.
    void clear(bool onlyIfShared);
    // A particle that stays put between birthMs and deathMs. 0, or -1 when
    // the pool is full.
    int addStaticParticle(float x, float y, float z, std::uint32_t birthMs, std::uint32_t deathMs);

    int emittedCount() const { return emittedCount_; }
    int particleLimit() const { return particleLimit_; }
    int nozzle() const { return nozzle_; }
    bool usesSharedPool() const;
    // Squared distance to the eye of particle i in list order (0 before its
    // first move with sorting on).
    float sortKey(int i) const { return key_[i]; }

private:
    struct Vec4 { float x, y, z, w; };

    int emit(float now, float dt, long long remaining);
    int move(float now, float dt);
    void sortFarthestFirst();
    void nozzlePoint(Vec4& p, Vec4& d);
    bool meshUsable() const;
    void reserve(int count);
    void append();
    void releasePool();

    // Parameters.
    float birthRate_ = 100.0f;
    float generatorSize_[3] = {1.0f, 1.0f, 1.0f};
    int particleLimit_ = 0;
    float weight_ = 1.0f, weight2_ = 0.0f;
    float spare4_[2] = {0.0f, 0.0f};
    float resistance_ = 1.0f, resistance2_ = 0.0f;
    float lifeTime_ = 2.0f, lifeVariation_ = 0.0f;
    Vec4 velocity_ = {0, 0, 0, 0};
    float explosion_ = 0.0f;
    float vibration_ = 0.0f, vibration2_ = 0.0f;
    Vec4 gravity_ = {0, 0, 0, 0};
    float spare11_[3] = {0, 0, 0};
    float spare12_ = 1.0f;
    float parentMotion_ = 1.0f;
    float spare14_ = 0.0f;
    float transform_[16];
    Vec4 eyePosition_ = {0, 0, 0, 1};
    bool sortByDistance_ = false;
    int nozzle_ = NOZZLE_BOX;
    irr::scene::IMesh* mesh_ = nullptr;
    std::vector<irr::core::matrix4> placement_; // per buffer, when a frame places any of them
    void placeOnBuffer(irr::u32 b, irr::core::vector3df& point, irr::core::vector3df* normal) const;
    int meshBuffer_ = 0, meshVertex_ = 0;
    bool warnedNoMesh_ = false;

    // Running state.
    ParticlePool* pool_ = nullptr;
    std::uint32_t lastTime_ = 0;
    Vec4 snapshotPosition_ = {0, 0, 0, 1};
    std::uint32_t snapshotTime_ = 0;
    Vec4 emitterVelocity_ = {0, 0, 0, 0};
    Vec4 previousEmitPosition_ = {0, 0, 0, 1};
    Vec4 previousParentVelocity_ = {0, 0, 0, 0};
    float birthCarry_ = 0.0f;
    float pendingNow_ = 0.0f, pendingDt_ = 0.0f;
    int aliveCount_ = 0;
    int emittedCount_ = 0;

    // Particles in list order.
    int count_ = 0;
    int storage_ = 0;
    std::vector<float> px_, py_, pz_, vx_, vy_, vz_, birth_, death_, key_;
    std::vector<int> order_;
    std::vector<float> scratch_;
};
