#pragma once

// What a DirectX .x file holds, as read from it and before it becomes an
// Irrlicht mesh: frames, meshes with their own vertex order, materials and
// animation keys. Plain data, so that the reader can be tested (and fuzzed)
// without a device.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// For the long lists the reader fills itself: growing one leaves the new
// room as it is instead of clearing megabytes that are written next anyway.
template <class T>
struct SVeFillAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = SVeFillAllocator<U>;
    };
    SVeFillAllocator() = default;
    template <class U>
    SVeFillAllocator(const SVeFillAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using VeFillList = std::vector<T, SVeFillAllocator<T>>;

struct SVeXMaterial {
    std::string name;
    float diffuse[4] = {1, 1, 1, 1}; // r, g, b, a
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::vector<std::string> textures; // TextureFilename objects, in order
    std::string normalMap;             // NormalmapFilename
    std::string effect;                // EffectInstance's effect file name
};

struct SVeXSkin {
    std::string frame;              // the frame (joint) that moves these vertices
    VeFillList<uint32_t> vertices; // .x vertex indices
    VeFillList<float> weights;
    float offset[16];               // mesh space to the joint's space
};

struct SVeXMesh {
    std::string name;
    int frame = -1; // the frame the mesh sits in, or -1 at the top level
    uint32_t vertexCount = 0;
    VeFillList<float> positions;        // 3 per vertex
    VeFillList<uint32_t> faceCorners;   // corner count of each polygon
    VeFillList<uint32_t> faceIndices;   // the polygons' vertex indices, one after the other
    // MeshNormals: their own list and their own index per polygon corner.
    VeFillList<float> normals;
    VeFillList<uint32_t> normalIndices; // parallel to faceIndices; empty without MeshNormals
    std::vector<float> vertexNormals;    // per vertex, from DeclData (used without MeshNormals)
    VeFillList<float> uv;                // 2 per vertex, or empty
    std::vector<float> uv2;              // second set (FVFData, DeclData), or empty
    std::vector<uint32_t> colours;       // ARGB per vertex, or empty
    std::vector<uint32_t> faceMaterials; // per polygon; empty: all material 0
    std::vector<SVeXMaterial> materials;
    std::vector<SVeXSkin> skins;

    // Empty again, keeping the lists' memory for the next file.
    void clear()
    {
        name.clear();
        frame = -1;
        vertexCount = 0;
        for (VeFillList<float>* v : {&positions, &normals, &uv})
            v->clear();
        for (VeFillList<uint32_t>* v : {&faceCorners, &faceIndices, &normalIndices})
            v->clear();
        for (std::vector<float>* v : {&vertexNormals, &uv2})
            v->clear();
        for (std::vector<uint32_t>* v : {&colours, &faceMaterials})
            v->clear();
        materials.clear();
        skins.clear();
    }
};

struct SVeXFrame {
    std::string name;
    int parent = -1;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// One Animation object: the keys of one frame.
struct SVeXAnimation {
    std::string frame;
    struct Key {
        uint32_t time;
        float value[16];
    };
    std::vector<Key> rotations; // w, x, y, z
    std::vector<Key> scales;    // x, y, z
    std::vector<Key> positions; // x, y, z
    std::vector<Key> matrices;  // 16 values
};

struct SVeXFile {
    bool binary = false;
    bool compressed = false;
    std::vector<SVeXFrame> frames;
    std::vector<SVeXMesh> meshes;
    std::vector<std::string> animationSets;
    std::vector<SVeXAnimation> animations; // of every set, in file order
    uint32_t ticksPerSecond = 0;            // 0 when the file does not say
};
