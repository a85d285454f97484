#pragma once

// The command line, one line per switch, and the version line.
const char* usageText();
const char* versionText();
