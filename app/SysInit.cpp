#include "app/SysInit.h"

#include "app/Reporter.h"
#include "platform/ExecutablePath.h"

#include <cstring>

namespace {

struct SysState {
    std::string exePath;
    std::string exeFolder;
    int argc = 0;
    char** argv = nullptr;
};

SysState g;

} // namespace

int veSysInit(int argc, char** argv)
{
    g.argc = argc;
    g.argv = argv;
    g.exePath = platformExecutablePath(argc > 0 && argv ? argv[0] : nullptr);
    if (g.exePath.empty())
        return -1;
    std::size_t slash = g.exePath.find_last_of('/');
    g.exeFolder = slash == std::string::npos ? std::string() : g.exePath.substr(0, slash + 1);
    // "-console" needs nothing here: standard output already reaches the
    // terminal that started the program.
    return 0;
}

const std::string& veExecutablePath() { return g.exePath; }
const std::string& veExecutableFolder() { return g.exeFolder; }
int veArgc() { return g.argc; }
char** veArgv() { return g.argv; }
