#pragma once

#include <string>

// Naming rules of cube maps: six face images named base + two-digit face
// number (00 to 05) + "." + extension; a cube map is named after any of them.

// Splits a cube-map name for CubeMap: at the last "00." when there is one,
// else at the last dot (no dot: empty extension).
void veSplitCubeMapName(const std::string& name, std::string& base, std::string& extension);

// "%s%02d.%s" of base, face and extension.
std::string veCubeFaceName(const std::string& base, int face, const std::string& extension);

// The texture manager's stricter rule: the last dot must be at index 4 or
// later and not be the last character, and one of the two characters before
// it must be '0'. The base then drops those two characters. False when the
// path does not follow the rule.
bool veSplitManagerCubeName(const std::string& path, std::string& base, std::string& extension);

// Face name of the texture manager's rule: base + "0" + digit + "." + extension.
std::string veManagerCubeFaceName(const std::string& base, int face, const std::string& extension);

// True when a reflection image names a cube map (contains "00.").
bool veNamesCubeMap(const std::string& imageName);
