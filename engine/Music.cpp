#include "engine/Music.h"

#include "app/Reporter.h"
#include "engine/MusicPlayer.h"
#include "engine/MusicVolume.h"
#include "platform/AudioDevice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kMusicCapacity = 50;
constexpr size_t kFileNameMax = 2047;

struct SVeMusic {
    std::string fileName;
    std::unique_ptr<MusicPlayer> player;
    int playing = 0;
};

// The numbered slots; each check leaves its reason in the table detail text.
class MusicTable {
public:
    bool insert(int id, SVeMusic* music)
    {
        if (!checkRange(id))
            return false;
        if (slots_[id]) {
            setReason(ReasonSlot::Table, "id %d already exist", id);
            return false;
        }
        slots_[id] = music;
        return true;
    }
    bool remove(int id)
    {
        if (!checkRange(id))
            return false;
        if (!slots_[id]) {
            setReason(ReasonSlot::Table, "id %d does not exist", id);
            return false;
        }
        slots_[id] = nullptr;
        return true;
    }
    SVeMusic* lookup(int id)
    {
        if (!checkRange(id))
            return nullptr;
        return slots_[id];
    }
    const std::array<SVeMusic*, kMusicCapacity>& slots() const { return slots_; }

private:
    bool checkRange(int id)
    {
        if (id < 0) {
            setReason(ReasonSlot::Table, "invalid negative ID %d", id);
            return false;
        }
        if (id >= kMusicCapacity) {
            setReason(ReasonSlot::Table, "invalid ID %d greater or equals than %d", id, kMusicCapacity);
            return false;
        }
        return true;
    }
    std::array<SVeMusic*, kMusicCapacity> slots_{};
};

MusicTable* g_musics = nullptr;

SVeMusic* lookupMusic(int id)
{
    return g_musics ? g_musics->lookup(id) : nullptr;
}

// The music under the ID, or the kind's report and none.
SVeMusic* findMusic(int id)
{
    SVeMusic* music = lookupMusic(id);
    if (!music)
        reportErrorCode(1, "Music ID %d does not exist. %s", id, reason(ReasonSlot::Table));
    return music;
}

std::optional<std::vector<unsigned char>> readMusicFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length < 0)
        return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length))
        return std::nullopt;
    return bytes;
}

void logAudioDriverOnce()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    SAudioDriverInfo info;
    platformAudioDriver(&info);
    if (info.fellBack)
        logMessage(LOG_WARN, "Music: no sound device (%s), playing on the \"%s\" audio driver",
                   info.problem.c_str(), info.name.c_str());
    else
        logMessage(LOG_INFO, "Music: playing on the \"%s\" audio driver", info.name.c_str());
}

void stopMusic(SVeMusic* music)
{
    music->player->stop();
    music->playing = 0;
}

void freeMusic(int id, SVeMusic* music)
{
    if (music->playing)
        stopMusic(music);
    g_musics->remove(id);
    delete music;
}

} // namespace

int setupMusicSystem()
{
    if (g_musics)
        return 0;
    g_musics = new (std::nothrow) MusicTable();
    if (!g_musics) {
        logMessage(LOG_ERROR, "fails to create music list");
        return -1;
    }
    return 0;
}

void termMusicSystem()
{
    if (!g_musics)
        return;
    // A music left loaded would play on with no ID left to stop it.
    for (int id = 0; id < kMusicCapacity; ++id) {
        if (SVeMusic* music = g_musics->lookup(id))
            freeMusic(id, music);
    }
    delete g_musics;
    g_musics = nullptr;
}

int LoadMusic(const char* path, int id)
{
    auto* music = new SVeMusic();
    if (!g_musics || !g_musics->insert(id, music)) {
        if (!g_musics)
            setReason(ReasonSlot::Table, "the music list is not set up");
        reportErrorCode(2, "invalid Music ID %d : %s", id, reason(ReasonSlot::Table));
        delete music;
        return -1;
    }
    const char* name = path ? path : "";
    music->fileName.assign(name, std::min(std::strlen(name), kFileNameMax));
    music->player = std::make_unique<MusicPlayer>();
    bool ok = true;
    if (!music->player->created()) {
        reportErrorCode(-1, "Failed to create mp3 renderer");
        ok = false;
    } else {
        std::string problem;
        std::optional<std::vector<unsigned char>> bytes = readMusicFile(name);
        if (!bytes)
            problem = "cannot read the file";
        else if (!music->player->build(std::move(*bytes), &problem) && problem.empty())
            problem = "cannot play it";
        if (music->player->ready()) {
            logAudioDriverOnce();
        } else {
            logMessage(LOG_WARN, "LoadMusic: '%s': %s", name, problem.c_str());
            reportErrorCode(-1, "Failed to load mp3");
            ok = false;
        }
    }
    if (!ok) {
        g_musics->remove(id);
        delete music;
        return -1;
    }
    return 0;
}

bool MusicExist(int id)
{
    return lookupMusic(id) != nullptr;
}

int PlayMusic(int id)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return -1;
    if (music->playing)
        stopMusic(music);
    music->player->run();
    music->playing = 1;
    return 0;
}

int StopMusic(int id)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return -1;
    stopMusic(music);
    return 0;
}

int PauseMusic(int id)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return -1;
    if (music->playing)
        music->player->pause();
    return 0;
}

int ResumeMusic(int id)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return -1;
    music->player->run();
    music->playing = 1;
    return 0;
}

int SetMusicPosition(int id, int milliseconds)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return -1;
    if (!music->player->seek(static_cast<int64_t>(milliseconds) * 10000))
        return -1;
    return 0;
}

int GetMusicPosition(int id)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return -1;
    int64_t ticks = music->player->position();
    if (ticks < 0)
        return -1;
    return static_cast<int>(ticks / 10000);
}

void SetMusicVolume(int id, int volume)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return;
    music->player->setVolume(musicVolumeToHundredthsDb(volume));
}

int MusicVolume(int id)
{
    SVeMusic* music = findMusic(id);
    if (!music)
        return 0;
    return hundredthsDbToMusicVolume(music->player->volume());
}

int DeleteMusic(int id)
{
    SVeMusic* music = lookupMusic(id);
    if (!music)
        return -1;
    freeMusic(id, music);
    return 0;
}
