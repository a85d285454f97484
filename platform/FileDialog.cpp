#include "platform/FileDialog.h"

#include "platform/Display.h"

#include <irrlicht.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace {

std::wstring widen(const char* text)
{
    std::wstring out;
    for (const char* p = text ? text : ""; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

std::string narrow(const wchar_t* text)
{
    if (!text)
        return {};
    std::size_t n = std::wcstombs(nullptr, text, 0);
    if (n == static_cast<std::size_t>(-1))
        return {};
    std::vector<char> buf(n + 1);
    std::wcstombs(buf.data(), text, buf.size());
    return std::string(buf.data(), n);
}

std::string currentFolder()
{
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (buf.size() > (1u << 20))
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileDialogFrameHook g_frameHook = nullptr;
void* g_frameHookUser = nullptr;

class DialogReceiver : public IEventReceiver {
public:
    bool OnEvent(const SEvent& e) override
    {
        if (e.EventType == EET_GUI_EVENT) {
            if (e.GUIEvent.EventType == gui::EGET_FILE_SELECTED) {
                auto* dlg = static_cast<gui::IGUIFileOpenDialog*>(e.GUIEvent.Caller);
                chosen = narrow(dlg->getFileName());
                done = true;
            } else if (e.GUIEvent.EventType == gui::EGET_FILE_CHOOSE_DIALOG_CANCELLED) {
                done = true;
            }
        } else if (e.EventType == EET_KEY_INPUT_EVENT && e.KeyInput.Key == KEY_ESCAPE &&
                   !e.KeyInput.PressedDown) {
            done = true;
        }
        return false;
    }
    bool done = false;
    std::string chosen;
};

// Shows the patterns the engine can open under the dialog, since the dialog
// itself lists every file.
void addFilterHint(gui::IGUIEnvironment* env, const FileFilter* filters, int count, s32 width,
                   s32 height)
{
    if (!filters || count <= 0)
        return;
    std::wstring hint = widen(filters[0].description) + L": " + widen(filters[0].patterns);
    gui::IGUIStaticText* text =
        env->addStaticText(hint.c_str(), core::rect<s32>(8, height - 24, width - 8, height - 6));
    text->setOverrideColor(video::SColor(255, 200, 200, 200));
}

} // namespace

bool platformChooseFile(const char* title, const FileFilter* filters, int filterCount,
                        std::string& path)
{
    if (!platformInteractive())
        return false;

    std::string folder = currentFolder();
    // Irrlicht's dialog switches the C locale to the user's one to list names.
    std::string locale = std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C";

    const s32 width = 420, height = 310;
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2d<u32>(width, height);
    params.LoggingLevel = ELL_ERROR;
    DialogReceiver receiver;
    params.EventReceiver = &receiver;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device)
        return false;

    const std::wstring caption = widen(title);
    device->setWindowCaption(caption.c_str());
    gui::IGUIEnvironment* env = device->getGUIEnvironment();
    addFilterHint(env, filters, filterCount, width, height);
    env->addFileOpenDialog(caption.c_str(), true, nullptr, -1, true);

    video::IVideoDriver* driver = device->getVideoDriver();
    for (int frame = 0; !receiver.done && device->run(); ++frame) {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        env->drawAll();
        if (g_frameHook)
            g_frameHook(device, frame, g_frameHookUser);
        driver->endScene();
        device->sleep(10);
    }
    device->closeDevice();
    device->run();
    device->drop();

    // A folder removed while the dialog was open cannot be returned to; the
    // chosen path is absolute, so the answer stays good anyway.
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        folder.clear();
    std::setlocale(LC_ALL, locale.c_str());

    if (!isRegularFile(receiver.chosen))
        return false;
    path = receiver.chosen;
    return true;
}

void platformSetFileDialogFrameHook(FileDialogFrameHook hook, void* user)
{
    g_frameHook = hook;
    g_frameHookUser = user;
}
