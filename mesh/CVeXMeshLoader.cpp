#include "mesh/CVeXMeshLoader.h"

#include "base/Reporter.h"
#include "mesh/XFileData.h"
#include "mesh/XFileReader.h"
#include "services/Job.h"
#include "services/ThreadPoolMgr.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>

using namespace irr;

namespace {

// Files larger than this are refused before they are read.
constexpr long kMaxFileBytes = 512L * 1024 * 1024;
constexpr uint32_t kNoNormal = 0xFFFFFFFFu;
// A large mesh's triangles are written in this many runs of faces (each at
// least as long as below), which do not overlap and could be written apart.
constexpr size_t kRuns = 4;
constexpr size_t kRunFaces = 4096;
// Files from this size on are read in on a worker while the reader reads
// what is in: their first part at once, the rest in parts of kPartBytes.
constexpr long kReadAheadFrom = 1L << 20;
constexpr uint32_t kFirstBytes = 256u * 1024, kPartBytes = 128u * 1024;

// A file read in parts, in order, by whichever thread comes first: the
// worker, or the reader's thread when the reader has caught up and the
// worker has not. The file and the bytes are touched only under the lock
// and never once stopped; the worker's job shares this record, so that it
// may run after the load is over.
class CFileParts final : public IVeXByteFeed {
public:
    CFileParts(io::IReadFile* file, unsigned char* bytes, uint32_t size, uint32_t first)
        : file_(file), bytes_(bytes), size_(size), next_(first), in_(first == size ? first | kEnded : first)
    {
    }

    // Reads the next part; false when there is none to read.
    bool readPart()
    {
        std::unique_lock lock(mutex_);
        if (stopped_ || failed_ || next_ >= size_)
            return false;
        const uint32_t n = std::min(kPartBytes, size_ - next_);
        if (file_->read(bytes_ + next_, n) == s32(n)) {
            next_ += n;
        } else {
            failed_ = true;
        }
        in_.store(next_ | (failed_ || next_ == size_ ? kEnded : 0), std::memory_order_release);
        lock.unlock();
        in_.notify_all();
        return !failed_;
    }

    size_t waitBeyond(size_t have) override
    {
        for (;;) {
            const uint32_t in = in_.load(std::memory_order_acquire);
            if ((in & ~kEnded) > have || (in & kEnded))
                return in & ~kEnded;
            // the worker is reading the next part, or has not started
            std::unique_lock lock(mutex_, std::try_to_lock);
            if (lock.owns_lock()) {
                lock.unlock();
                readPart();
            } else {
                in_.wait(in, std::memory_order_acquire);
            }
        }
    }

    // Ends the reading: nothing touches the file or the bytes after this.
    // True when a read failed.
    bool stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        return failed_;
    }

private:
    static constexpr uint32_t kEnded = 0x80000000u; // in in_: no more bytes will come

    std::mutex mutex_;
    io::IReadFile* file_;
    unsigned char* bytes_;
    const uint32_t size_;
    uint32_t next_;
    bool stopped_ = false, failed_ = false;
    std::atomic<uint32_t> in_; // bytes in, and kEnded
};

struct SReadJob : CJob {
    std::shared_ptr<CFileParts> parts;
};

video::SColor colour(const float* rgb, float alpha)
{
    auto byte = [](float v) { return u32(core::round32((v > 0 ? (v < 1 ? v : 1) : 0) * 255.0f)); };
    return video::SColor(byte(alpha), byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// Per .x vertex, the normalised sum of the normals of the triangles around it
// (longer for larger triangles, which weighs them by area).
std::vector<float> smoothNormals(const SVeXMesh& m)
{
    std::vector<core::vector3df> sum(m.vertexCount, core::vector3df(0, 0, 0));
    auto position = [&](uint32_t v) {
        return core::vector3df(m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]);
    };
    size_t c = 0;
    for (uint32_t corners : m.faceCorners) {
        for (uint32_t t = 1; t + 1 < corners; ++t) {
            const uint32_t a = m.faceIndices[c], b = m.faceIndices[c + t], d = m.faceIndices[c + t + 1];
            const core::vector3df n = (position(b) - position(a)).crossProduct(position(d) - position(a));
            sum[a] += n;
            sum[b] += n;
            sum[d] += n;
        }
        c += corners;
    }
    std::vector<float> normals(size_t(m.vertexCount) * 3);
    for (uint32_t v = 0; v < m.vertexCount; ++v) {
        sum[v].normalize();
        normals[v * 3] = sum[v].X;
        normals[v * 3 + 1] = sum[v].Y;
        normals[v * 3 + 2] = sum[v].Z;
    }
    return normals;
}

// A mesh buffer's indices are 16-bit: the most vertices one buffer can hold.
constexpr u32 kMaxBufferVertices = 65535;

// Cuts a buffer that holds more vertices than its indices can name into
// buffers of the same material, at triangle boundaries; a vertex that
// triangles on both sides of a cut use is copied into each. The first part
// stays in the buffer, the others are added to the mesh (their ids follow
// on). `indices` are the buffer's triangles as wide indices; `original`
// becomes the first part's .x vertices and `added` gets each other part's.
// Weights naming the buffer are moved to every copy of their vertex.
void splitLargeBuffer(scene::ISkinnedMesh* sm, u32 id, const std::vector<u32>& indices, std::vector<u32>& original,
                      std::vector<std::vector<u32>>& added, std::vector<u32>& addedIds)
{
    scene::SSkinMeshBuffer* big = sm->getMeshBuffers()[id];
    const bool two = big->VertexType == video::EVT_2TCOORDS;
    const u32 count = big->getVertexCount();
    struct Part {
        std::vector<u32> vertices; // buffer vertices of the big buffer
        std::vector<u16> indices;
    };
    std::vector<Part> parts(1);
    std::vector<u32> partOf(count, ~0u), at(count, 0);
    u32 current = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const u32 a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const u32 fresh = u32(partOf[a] != current) + u32(partOf[b] != current && b != a) +
                          u32(partOf[c] != current && c != a && c != b);
        if (parts.back().vertices.size() + fresh > kMaxBufferVertices) {
            parts.emplace_back();
            ++current;
        }
        Part& part = parts.back();
        const u32 corners[3] = {a, b, c};
        for (const u32 v : corners) {
            if (partOf[v] != current) {
                partOf[v] = current;
                at[v] = u32(part.vertices.size());
                part.vertices.push_back(v);
            }
            part.indices.push_back(u16(at[v]));
        }
    }
    const core::array<video::S3DVertex> standard = big->Vertices_Standard;
    const core::array<video::S3DVertex2TCoords> twoCoords = big->Vertices_2TCoords;
    const std::vector<u32> bigOriginal = std::move(original);
    // Where each big-buffer vertex went, as (buffer id, index), grouped by vertex.
    std::vector<u32> copies(count + 1, 0);
    for (const Part& part : parts)
        for (const u32 v : part.vertices)
            ++copies[v + 1];
    std::partial_sum(copies.begin(), copies.end(), copies.begin());
    std::vector<std::pair<u32, u32>> copy(copies[count]);
    std::vector<u32> filled(copies.begin(), copies.end() - 1);
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        scene::SSkinMeshBuffer* buffer = big;
        u32 bufferId = id;
        if (p > 0) {
            buffer = sm->addMeshBuffer();
            buffer->Material = big->Material;
            buffer->VertexType = big->VertexType;
            bufferId = sm->getMeshBufferCount() - 1;
            addedIds.push_back(bufferId);
        }
        const u32 n = u32(part.vertices.size());
        std::vector<u32> partOriginal(n);
        if (two)
            buffer->Vertices_2TCoords.set_used(n);
        else
            buffer->Vertices_Standard.set_used(n);
        for (u32 i = 0; i < n; ++i) {
            const u32 v = part.vertices[i];
            if (two)
                buffer->Vertices_2TCoords[i] = twoCoords[v];
            else
                buffer->Vertices_Standard[i] = standard[v];
            partOriginal[i] = bigOriginal[v];
            copy[filled[v]++] = {bufferId, i};
        }
        buffer->Indices.set_used(u32(part.indices.size()));
        std::copy(part.indices.begin(), part.indices.end(), buffer->Indices.pointer());
        if (p == 0)
            original = std::move(partOriginal);
        else
            added.push_back(std::move(partOriginal));
    }
    for (u32 j = 0; j < sm->getAllJoints().size(); ++j) {
        scene::ISkinnedMesh::SJoint* joint = sm->getAllJoints()[j];
        core::array<scene::ISkinnedMesh::SWeight>& weights = joint->Weights;
        bool names = false;
        for (u32 w = 0; w < weights.size() && !names; ++w)
            names = weights[w].buffer_id == id;
        if (!names)
            continue;
        core::array<scene::ISkinnedMesh::SWeight> moved;
        moved.reallocate(weights.size());
        for (u32 w = 0; w < weights.size(); ++w) {
            if (weights[w].buffer_id != id || weights[w].vertex_id >= count) {
                moved.push_back(weights[w]);
                continue;
            }
            const u32 v = weights[w].vertex_id;
            for (u32 k = copies[v]; k < copies[v + 1]; ++k) {
                scene::ISkinnedMesh::SWeight weight = weights[w];
                weight.buffer_id = u16(copy[k].first);
                weight.vertex_id = copy[k].second;
                moved.push_back(weight);
            }
        }
        weights = std::move(moved);
    }
}

} // namespace

CVeXMeshLoader::CVeXMeshLoader(scene::ISceneManager* sceneManager) : smgr_(sceneManager) {}

CVeXMeshLoader::~CVeXMeshLoader()
{
    for (Extras& e : extras_)
        e.mesh->drop();
}

bool CVeXMeshLoader::isALoadableFileExtension(const io::path& filename) const
{
    return core::hasFileExtension(filename, "x");
}

const CVeXMeshLoader::Extras* CVeXMeshLoader::find(const scene::IMesh* mesh) const
{
    for (const Extras& e : extras_)
        if (static_cast<const scene::IMesh*>(e.mesh) == mesh)
            return &e;
    return nullptr;
}

const std::vector<std::vector<u32>>* CVeXMeshLoader::originalIndices(const scene::IMesh* mesh) const
{
    const Extras* e = find(mesh);
    return e ? &e->original : nullptr;
}

const std::vector<std::string>* CVeXMeshLoader::effectNames(const scene::IMesh* mesh) const
{
    const Extras* e = find(mesh);
    return e ? &e->effects : nullptr;
}

scene::IAnimatedMesh* CVeXMeshLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const char* name = file->getFileName().c_str();
    const long size = file->getSize();
    if (size < 0 || size > kMaxFileBytes) {
        logMessage(LOG_ERROR, "Mesh '%s': the file is too large", name);
        return nullptr;
    }
    // Not cleared first: the read fills what the reader looks at.
    if (bytesCapacity_ < size_t(size) + 1) {
        bytes_.reset(new unsigned char[size_t(size) + 1]);
        bytesCapacity_ = size_t(size) + 1;
    }
    file->seek(0);
    // A large file is read on while the reader starts on its first part.
    const bool ahead = pool_ && size >= kReadAheadFrom;
    const long first = ahead ? long(kFirstBytes) : size;
    if (size && file->read(bytes_.get(), u32(first)) != s32(first)) {
        logMessage(LOG_ERROR, "Mesh '%s': the file cannot be read", name);
        return nullptr;
    }
    std::shared_ptr<CFileParts> parts;
    if (ahead) {
        parts = std::make_shared<CFileParts>(file, bytes_.get(), uint32_t(size), uint32_t(first));
        auto* job = new SReadJob;
        job->parts = parts;
        job->userValue = reinterpret_cast<std::intptr_t>(job);
        job->work = [](std::intptr_t user) -> std::int32_t {
            CFileParts& parts = *reinterpret_cast<SReadJob*>(user)->parts;
            while (parts.readPart()) {
            }
            return 0;
        };
        job->completion = [](CJob* j) { delete static_cast<SReadJob*>(j); };
        if (!pool_->post(job))
            delete job; // the reader reads every part itself
    }
    if (!data_)
        data_ = std::make_unique<SVeXFile>();
    std::string problem;
    bool read;
    {
        // However the reading ends, the parts stop before the bytes or the
        // file can go.
        struct Stop {
            CFileParts* parts;
            ~Stop()
            {
                if (parts)
                    parts->stop();
            }
        } stop{parts.get()};
        read = parts ? veReadXFile(bytes_.get(), size_t(size), size_t(first), parts.get(), *data_, problem)
                     : veReadXFile(bytes_.get(), size_t(size), *data_, problem);
        // what was read of a file that failed to read on cannot be trusted
        if (parts && parts->stop()) {
            read = false;
            problem = "the file cannot be read";
        }
    }
    scene::IAnimatedMesh* mesh = nullptr;
    if (!read) {
        logMessage(LOG_ERROR, "Mesh '%s': %s", name, problem.c_str());
    } else {
        io::IFileSystem* fs = smgr_->getFileSystem();
        loading_ = file->getFileName();
        mesh = build(*data_, fs ? fs->getFileDir(file->getFileName()) : io::path("."));
    }
    // Working memory of a common size only is kept for the next file.
    if (size > (long(16) << 20)) {
        bytes_.reset();
        bytesCapacity_ = 0;
        data_.reset();
        std::vector<uint32_t>().swap(cornerSplit_);
        std::vector<int32_t>().swap(first_);
        std::vector<int32_t>().swap(last_);
        std::vector<uint64_t>().swap(key_);
        std::vector<Split>().swap(splits_);
    }
    return mesh;
}

video::ITexture* CVeXMeshLoader::texture(const std::string& name, const io::path& folder)
{
    video::IVideoDriver* driver = smgr_->getVideoDriver();
    io::IFileSystem* fs = smgr_->getFileSystem();
    if (!driver || !fs || name.empty())
        return nullptr;
    // As written, then beside the mesh, then in the working folder.
    const io::path asWritten(name.c_str());
    if (fs->existFile(asWritten))
        return driver->getTexture(asWritten);
    const io::path besideMesh = folder + "/" + fs->getFileBasename(asWritten);
    if (fs->existFile(besideMesh))
        return driver->getTexture(besideMesh);
    video::ITexture* found = driver->getTexture(fs->getFileBasename(asWritten));
    // Irrlicht's own complaint names only the texture; the artist needs the mesh too.
    if (!found)
        logMessage(LOG_WARN, "Mesh '%s': texture '%s' is neither where it names nor beside the mesh",
                   loading_.c_str(), name.c_str());
    return found;
}

scene::ISkinnedMesh* CVeXMeshLoader::build(const SVeXFile& x, const io::path& folder)
{
    scene::ISkinnedMesh* sm = smgr_->createSkinnedMesh();
    using SJoint = scene::ISkinnedMesh::SJoint;

    // Frames become joints, each its own even when names repeat: taking a
    // frame for an earlier one of its name could make a joint its own
    // ancestor, and Irrlicht walks the tree recursively.
    auto named = [&](const std::string& name) -> SJoint* {
        if (!name.empty())
            for (u32 j = 0; j < sm->getAllJoints().size(); ++j)
                if (sm->getAllJoints()[j]->Name == name.c_str())
                    return sm->getAllJoints()[j];
        return nullptr;
    };
    std::vector<SJoint*> joints(x.frames.size());
    for (size_t f = 0; f < x.frames.size(); ++f) {
        const SVeXFrame& frame = x.frames[f];
        SJoint* parent = frame.parent >= 0 ? joints[size_t(frame.parent)] : nullptr;
        SJoint* joint = sm->addJoint(parent);
        joint->Name = frame.name.c_str();
        std::memcpy(joint->LocalMatrix.pointer(), frame.matrix, sizeof frame.matrix);
        joints[f] = joint;
    }
    auto jointFor = [&](const std::string& name) {
        SJoint* joint = named(name);
        if (!joint) {
            joint = sm->addJoint(nullptr);
            joint->Name = name.c_str();
        }
        return joint;
    };

    Extras extras{sm, {}, {}};
    for (const SVeXMesh& m : x.meshes) {
        std::vector<SVeXMaterial> materials = m.materials;
        if (materials.empty()) {
            SVeXMaterial grey;
            for (int c = 0; c < 3; ++c)
                grey.diffuse[c] = grey.specular[c] = 0x77 / 255.0f;
            materials.push_back(grey);
        }
        const u32 bufferOffset = sm->getMeshBufferCount();
        const bool twoCoords = !m.uv2.empty();
        std::vector<scene::SSkinMeshBuffer*> buffers;
        for (const SVeXMaterial& mat : materials) {
            scene::SSkinMeshBuffer* buffer = sm->addMeshBuffer();
            video::SMaterial& material = buffer->Material;
            material.DiffuseColor = colour(mat.diffuse, mat.diffuse[3]);
            material.Shininess = mat.power;
            material.SpecularColor = colour(mat.specular, 1.0f);
            material.EmissiveColor = colour(mat.emissive, 1.0f);
            u32 layer = 0;
            for (const std::string& t : mat.textures) {
                if (layer < video::MATERIAL_MAX_TEXTURES)
                    material.setTexture(layer, texture(t, folder));
                if (++layer == 2)
                    material.MaterialType = video::EMT_LIGHTMAP;
            }
            if (!mat.normalMap.empty())
                material.setTexture(1, texture(mat.normalMap, folder));
            if (twoCoords)
                buffer->VertexType = video::EVT_2TCOORDS;
            buffers.push_back(buffer);
            extras.effects.push_back(mat.effect);
            // A mesh without skin moves with its frame.
            if (m.skins.empty() && m.frame >= 0)
                joints[size_t(m.frame)]->AttachedMeshes.push_back(sm->getMeshBuffers().size() - 1);
        }

        // Split each .x vertex by the normals and materials its corners use.
        const uint32_t nv = m.vertexCount;
        const size_t corners = m.faceIndices.size();
        const bool ownNormals = !m.normalIndices.empty();
        std::vector<int32_t>& first = first_;
        std::vector<Split>& splits = splits_;
        splits.clear();
        std::vector<uint32_t>& cornerSplit = cornerSplit_;
        // Most meshes give all corners of a vertex the same normal and
        // material: then each used .x vertex is one buffer vertex, and one
        // pass over a key per vertex tells so without building split lists.
        constexpr uint64_t kUnused = ~uint64_t(0);
        std::vector<uint64_t>& key = key_;
        key.assign(nv, kUnused);
        bool oneEach = true;
        const bool oneBuffer = buffers.size() == 1;
        if (oneBuffer) {
            // One material: a corner's key is its normal alone.
            const uint32_t* normal = ownNormals ? m.normalIndices.data() : nullptr;
            for (size_t c = 0; c < corners; ++c) {
                const uint32_t v = m.faceIndices[c];
                const uint64_t want = normal ? normal[c] : kNoNormal;
                if (key[v] != want) {
                    if (key[v] != kUnused) {
                        oneEach = false;
                        break;
                    }
                    key[v] = want;
                }
            }
        }
        for (size_t f = 0, c = 0; f < m.faceCorners.size() && oneEach && !oneBuffer; ++f) {
            const uint64_t buffer = uint64_t(m.faceMaterials.empty() ? 0 : m.faceMaterials[f]) << 32;
            for (uint32_t k = 0; k < m.faceCorners[f]; ++k, ++c) {
                const uint32_t v = m.faceIndices[c];
                const uint64_t want = buffer | (ownNormals ? m.normalIndices[c] : kNoNormal);
                if (key[v] != want) {
                    if (key[v] != kUnused) {
                        oneEach = false;
                        break;
                    }
                    key[v] = want;
                }
            }
        }
        if (oneEach) {
            first.resize(nv);
            splits.reserve(nv);
            for (uint32_t v = 0; v < nv; ++v) {
                if (key[v] == kUnused) {
                    first[v] = -1;
                } else {
                    first[v] = int32_t(splits.size());
                    splits.push_back({uint32_t(key[v]), uint32_t(key[v] >> 32), -1, 0});
                }
            }
        } else {
            cornerSplit.resize(corners);
            std::vector<int32_t>& last = last_;
            first.assign(nv, -1);
            last.assign(nv, -1);
            splits.reserve(nv + nv / 4);
            size_t c = 0;
            for (size_t f = 0; f < m.faceCorners.size(); ++f) {
                const uint32_t buffer = m.faceMaterials.empty() ? 0 : m.faceMaterials[f];
                for (uint32_t k = 0; k < m.faceCorners[f]; ++k, ++c) {
                    const uint32_t v = m.faceIndices[c];
                    const uint32_t normal = ownNormals ? m.normalIndices[c] : kNoNormal;
                    int32_t s = first[v];
                    while (s >= 0 && (splits[size_t(s)].normal != normal || splits[size_t(s)].buffer != buffer))
                        s = splits[size_t(s)].next;
                    if (s < 0) {
                        s = int32_t(splits.size());
                        splits.push_back({normal, buffer, -1, 0});
                        if (last[v] >= 0)
                            splits[size_t(last[v])].next = s;
                        else
                            first[v] = s;
                        last[v] = s;
                    }
                    cornerSplit[c] = uint32_t(s);
                }
            }
        }
        // Buffer vertices in .x vertex order, so original indices ascend.
        // With one buffer vertex per .x vertex, a corner's buffer vertex is
        // found by its .x vertex directly.
        std::vector<u32> counts(buffers.size(), 0);
        std::vector<int32_t>& outOf = last_;
        bool usedAll = true;
        if (oneEach) {
            outOf.resize(nv);
            for (uint32_t v = 0; v < nv; ++v) {
                const int32_t s = first[v];
                usedAll &= s >= 0;
                outOf[v] = s >= 0 ? int32_t(splits[size_t(s)].out = counts[splits[size_t(s)].buffer]++) : -1;
            }
        } else {
            for (uint32_t v = 0; v < nv; ++v)
                for (int32_t s = first[v]; s >= 0; s = splits[size_t(s)].next)
                    splits[size_t(s)].out = counts[splits[size_t(s)].buffer]++;
        }
        // A buffer too large for 16-bit indices is cut up once filled.
        bool tooLarge = false;
        for (const u32 n : counts)
            tooLarge |= n > kMaxBufferVertices;
        std::vector<std::vector<u32>> original(buffers.size());
        for (size_t b = 0; b < buffers.size(); ++b) {
            if (twoCoords)
                buffers[b]->Vertices_2TCoords.set_used(counts[b]);
            else
                buffers[b]->Vertices_Standard.set_used(counts[b]);
            original[b].resize(counts[b]);
        }
        // A mesh that brings no normals gets smooth ones from its faces, so
        // that it is lit instead of black.
        std::vector<float> smooth;
        const std::vector<float>* perVertex = &m.vertexNormals;
        if (!ownNormals && m.vertexNormals.size() != size_t(nv) * 3) {
            smooth = smoothNormals(m);
            perVertex = &smooth;
        }
        const bool hasUv = m.uv.size() == size_t(nv) * 2;
        const bool hasColours = m.colours.size() == nv;
        // Written in place: the buffers were sized above.
        std::vector<video::S3DVertex*> standard(buffers.size());
        std::vector<video::S3DVertex2TCoords*> twoCoord(buffers.size());
        std::vector<u32*> originalOut(buffers.size());
        std::vector<video::SColor> diffuse(buffers.size());
        for (size_t b = 0; b < buffers.size(); ++b) {
            standard[b] = counts[b] ? buffers[b]->Vertices_Standard.pointer() : nullptr;
            twoCoord[b] = counts[b] ? buffers[b]->Vertices_2TCoords.pointer() : nullptr;
            originalOut[b] = original[b].data();
            diffuse[b] = buffers[b]->Material.DiffuseColor;
        }
        auto fillVertices = [&](uint32_t begin, uint32_t end) {
            for (uint32_t v = begin; v < end; ++v) {
                const core::vector3df position(m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]);
                const core::vector2df uv = hasUv ? core::vector2df(m.uv[v * 2], m.uv[v * 2 + 1]) : core::vector2df(0, 0);
                for (int32_t s = first[v]; s >= 0; s = splits[size_t(s)].next) {
                    const Split& split = splits[size_t(s)];
                    const float* normal = ownNormals ? &m.normals[size_t(split.normal) * 3] : &(*perVertex)[size_t(v) * 3];
                    // Without vertex colours a vertex takes its material's diffuse colour.
                    const video::SColor colour = hasColours ? video::SColor(m.colours[v]) : diffuse[split.buffer];
                    video::S3DVertex* vertex;
                    if (twoCoords) {
                        video::S3DVertex2TCoords* two = &twoCoord[split.buffer][split.out];
                        two->TCoords2.set(m.uv2[v * 2], m.uv2[v * 2 + 1]);
                        vertex = two;
                    } else {
                        vertex = &standard[split.buffer][split.out];
                    }
                    vertex->Pos = position;
                    vertex->Normal.set(normal[0], normal[1], normal[2]);
                    vertex->Color = colour;
                    vertex->TCoords = uv;
                    originalOut[split.buffer][split.out] = v;
                }
            }
        };

        // Polygons become fans of triangles. The faces are cut into runs,
        // each knowing where its triangles start in every buffer, so that
        // runs can be written apart.
        const size_t faces = m.faceCorners.size();
        const size_t nb = buffers.size();
        const size_t runs = std::max<size_t>(1, std::min<size_t>(kRuns, faces / kRunFaces));
        std::vector<u32> triangles(nb, 0);
        std::vector<u32> runStart((runs + 1) * (nb + 2)); // first face, first corner, triangles before it per buffer
        auto startRun = [&](size_t r, size_t f, size_t c) {
            u32* at = &runStart[r * (nb + 2)];
            at[0] = u32(f);
            at[1] = u32(c);
            std::copy(triangles.begin(), triangles.end(), at + 2);
        };
        size_t run = 0, corner = 0;
        if (oneBuffer) {
            // Polygons of n corners make n - 2 triangles.
            for (size_t f = 0; run <= runs; ++run) {
                const size_t end = faces * run / runs;
                corner = std::accumulate(m.faceCorners.begin() + long(f), m.faceCorners.begin() + long(end), corner);
                f = end;
                triangles[0] = u32(corner - 2 * f);
                startRun(run, f, corner);
            }
        } else {
            for (size_t f = 0, next = 0; f < faces; ++f) {
                if (f == next) {
                    startRun(run++, f, corner);
                    next = faces * run / runs;
                }
                triangles[m.faceMaterials.empty() ? 0 : m.faceMaterials[f]] += m.faceCorners[f] - 2;
                corner += m.faceCorners[f];
            }
            for (; run <= runs; ++run)
                startRun(run, faces, corner);
        }
        std::vector<u16*> indices(nb);
        for (size_t b = 0; b < nb; ++b) {
            buffers[b]->Indices.set_used(triangles[b] * 3);
            indices[b] = triangles[b] ? buffers[b]->Indices.pointer() : nullptr;
        }
        // Once for each way of finding a corner's buffer vertex.
        auto fillIndicesBy = [&](size_t r, auto cornerOut) {
            const u32* at = &runStart[r * (nb + 2)];
            const size_t end = runStart[(r + 1) * (nb + 2)];
            std::vector<u16*> out(nb);
            for (size_t b = 0; b < nb; ++b)
                out[b] = indices[b] ? indices[b] + size_t(at[2 + b]) * 3 : nullptr;
            for (size_t f = at[0], c = at[1]; f < end; ++f) {
                const uint32_t n = m.faceCorners[f];
                u16*& to = out[oneBuffer || m.faceMaterials.empty() ? 0 : m.faceMaterials[f]];
                const u16 corner0 = cornerOut(c);
                u16 previous = cornerOut(c + 1);
                for (uint32_t t = 1; t + 1 < n; ++t) {
                    const u16 next = cornerOut(c + t + 1);
                    to[0] = corner0;
                    to[1] = previous;
                    to[2] = next;
                    previous = next;
                    to += 3;
                }
                c += n;
            }
        };
        auto fillIndices = [&](size_t r) {
            if (oneEach)
                fillIndicesBy(r, [&](size_t c) { return u16(outOf[m.faceIndices[c]]); });
            else
                fillIndicesBy(r, [&](size_t c) { return u16(splits[cornerSplit[c]].out); });
        };

        // Each weight goes to every buffer vertex made from its .x vertex.
        // The lists are sized here, once per joint (what addWeight does,
        // without a call into the library and a check for room per weight),
        // then filled in place.
        const size_t skins = m.skins.size();
        std::vector<SJoint*> skinJoint(skins);
        std::vector<u32> skinAt(skins);
        std::vector<std::pair<SJoint*, u32>> grown; // joint, its length once filled
        for (size_t i = 0; i < skins; ++i) {
            const SVeXSkin& skin = m.skins[i];
            SJoint* joint = jointFor(skin.frame);
            std::memcpy(joint->GlobalInversedMatrix.pointer(), skin.offset, sizeof skin.offset);
            u32 added = 0;
            if (oneEach && usedAll) {
                added = u32(skin.vertices.size());
            } else if (oneEach) {
                for (uint32_t v : skin.vertices)
                    added += outOf[v] >= 0;
            } else {
                for (uint32_t v : skin.vertices)
                    for (int32_t s = first[v]; s >= 0; s = splits[size_t(s)].next)
                        ++added;
            }
            auto g = std::find_if(grown.begin(), grown.end(), [&](const auto& e) { return e.first == joint; });
            if (g == grown.end())
                g = grown.insert(grown.end(), {joint, joint->Weights.size()});
            skinJoint[i] = joint;
            skinAt[i] = g->second;
            g->second += added;
        }
        for (const auto& [joint, length] : grown) {
            joint->Weights.reallocate(length);
            joint->Weights.set_used(length);
        }
        // Only the fields a loader owns are written: finalize() sets the
        // rest of every weight (its cached pose) before anything reads it,
        // and a weight is 48 bytes of which these are 10.
        auto fillWeights = [&](size_t i) {
            const SVeXSkin& skin = m.skins[i];
            scene::ISkinnedMesh::SWeight* out = skinJoint[i]->Weights.pointer() + skinAt[i];
            for (size_t k = 0; k < skin.vertices.size() && oneEach; ++k) {
                const uint32_t v = skin.vertices[k];
                if (outOf[v] >= 0) {
                    out->buffer_id = u16(bufferOffset + uint32_t(key[v] >> 32));
                    out->vertex_id = u32(outOf[v]);
                    out->strength = skin.weights[k];
                    ++out;
                }
            }
            for (size_t k = 0; k < skin.vertices.size() && !oneEach; ++k) {
                for (int32_t s = first[skin.vertices[k]]; s >= 0; s = splits[size_t(s)].next) {
                    out->buffer_id = u16(bufferOffset + splits[size_t(s)].buffer);
                    out->vertex_id = splits[size_t(s)].out;
                    out->strength = skin.weights[k];
                    ++out;
                }
            }
        };

        fillVertices(0, nv);
        std::vector<std::vector<u32>> wide;
        if (!tooLarge) {
            for (size_t r = 0; r < runs; ++r)
                fillIndices(r);
        } else {
            // Wide indices first, cut into 16-bit buffers below.
            wide.resize(nb);
            for (size_t b = 0; b < nb; ++b)
                wide[b].reserve(size_t(triangles[b]) * 3);
            auto cornerOut = [&](size_t c) -> u32 {
                return oneEach ? u32(outOf[m.faceIndices[c]]) : splits[cornerSplit[c]].out;
            };
            for (size_t f = 0, c = 0; f < faces; c += m.faceCorners[f], ++f) {
                std::vector<u32>& to = wide[oneBuffer || m.faceMaterials.empty() ? 0 : m.faceMaterials[f]];
                for (uint32_t t = 1; t + 1 < m.faceCorners[f]; ++t)
                    to.insert(to.end(), {cornerOut(c), cornerOut(c + t), cornerOut(c + t + 1)});
            }
            for (size_t b = 0; b < nb; ++b)
                if (counts[b] <= kMaxBufferVertices)
                    std::transform(wide[b].begin(), wide[b].end(), buffers[b]->Indices.pointer(),
                                   [](u32 i) { return u16(i); });
        }
        for (size_t i = 0; i < skins; ++i)
            fillWeights(i);
        std::vector<std::vector<u32>> addedOriginal;
        for (size_t b = 0; b < nb && tooLarge; ++b) {
            if (counts[b] <= kMaxBufferVertices)
                continue;
            std::vector<u32> addedIds;
            const size_t before = addedOriginal.size();
            splitLargeBuffer(sm, bufferOffset + u32(b), wide[b], original[b], addedOriginal, addedIds);
            const std::string effect = extras.effects[bufferOffset + b];
            for (size_t k = before; k < addedOriginal.size(); ++k) {
                extras.effects.push_back(effect);
                if (m.skins.empty() && m.frame >= 0)
                    joints[size_t(m.frame)]->AttachedMeshes.push_back(addedIds[k - before]);
            }
        }
        for (auto& o : original)
            extras.original.push_back(std::move(o));
        for (auto& o : addedOriginal)
            extras.original.push_back(std::move(o));
    }

    for (const SVeXAnimation& a : x.animations) {
        SJoint* joint = jointFor(a.frame);
        for (const SVeXAnimation::Key& k : a.rotations) {
            scene::ISkinnedMesh::SRotationKey* key = sm->addRotationKey(joint);
            key->frame = f32(k.time);
            key->rotation.set(-k.value[1], -k.value[2], -k.value[3], -k.value[0]);
            key->rotation.normalize();
        }
        for (const SVeXAnimation::Key& k : a.scales) {
            scene::ISkinnedMesh::SScaleKey* key = sm->addScaleKey(joint);
            key->frame = f32(k.time);
            key->scale.set(k.value[0], k.value[1], k.value[2]);
        }
        for (const SVeXAnimation::Key& k : a.positions) {
            scene::ISkinnedMesh::SPositionKey* key = sm->addPositionKey(joint);
            key->frame = f32(k.time);
            key->position.set(k.value[0], k.value[1], k.value[2]);
        }
        for (const SVeXAnimation::Key& k : a.matrices) {
            core::matrix4 matrix(core::matrix4::EM4CONST_NOTHING);
            std::memcpy(matrix.pointer(), k.value, sizeof k.value);
            scene::ISkinnedMesh::SRotationKey* rotation = sm->addRotationKey(joint);
            rotation->frame = f32(k.time);
            rotation->rotation = core::quaternion(matrix.getTransposed());
            scene::ISkinnedMesh::SPositionKey* position = sm->addPositionKey(joint);
            position->frame = f32(k.time);
            position->position = matrix.getTranslation();
        }
    }

    // finalize() also measures every buffer's box.
    sm->finalize();

    // Forget meshes nobody else holds any more before making this one, so
    // that it can take their memory.
    for (size_t i = extras_.size(); i-- > 0;) {
        if (extras_[i].mesh->getReferenceCount() == 1) {
            extras_[i].mesh->drop();
            extras_.erase(extras_.begin() + long(i));
        }
    }
    sm->grab();
    extras_.push_back(std::move(extras));
    return sm;
}

CVeXMeshLoader* veXMeshLoader(scene::ISceneManager* sceneManager)
{
    if (!sceneManager)
        return nullptr;
    for (u32 i = 0; i < sceneManager->getMeshLoaderCount(); ++i)
        if (auto* loader = dynamic_cast<CVeXMeshLoader*>(sceneManager->getMeshLoader(i)))
            return loader;
    auto* loader = new CVeXMeshLoader(sceneManager);
    sceneManager->addExternalMeshLoader(loader); // loaders added later are asked first
    loader->drop();
    return loader;
}

scene::IAnimatedMesh* veLoadXMesh(scene::ISceneManager* sceneManager, const char* path)
{
    scene::IMeshCache* cache = sceneManager->getMeshCache();
    if (scene::IAnimatedMesh* cached = cache->getMeshByName(path))
        return cached;
    io::IReadFile* file = sceneManager->getFileSystem()->createAndOpenFile(path);
    if (!file) {
        logMessage(LOG_ERROR, "Mesh '%s': the file cannot be opened", path);
        return nullptr;
    }
    scene::IAnimatedMesh* mesh = veXMeshLoader(sceneManager)->createMesh(file);
    file->drop();
    if (!mesh)
        return nullptr;
    cache->addMesh(path, mesh);
    mesh->drop(); // the cache holds it
    return mesh;
}
