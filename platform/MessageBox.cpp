#include "platform/MessageBox.h"

#include "platform/Display.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool platformMessageBoxesAvailable()
{
    return platformInteractive();
}

bool platformShowMessageBox(const char* title, const char* text, MessageBoxIcon icon)
{
    if (!platformMessageBoxesAvailable())
        return false;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MessageBoxIcon::Warning)
        flags = SDL_MESSAGEBOX_WARNING;
    else if (icon == MessageBoxIcon::Error)
        flags = SDL_MESSAGEBOX_ERROR;
    // SDL can show a simple box without SDL_Init; it fails cleanly when the
    // display cannot be opened.
    return SDL_ShowSimpleMessageBox(flags, title, text, nullptr) == 0;
}

const char* platformLastErrorText()
{
    return std::strerror(errno);
}
