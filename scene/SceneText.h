#pragma once

// The readable text form of .vorn files. `dump` then `build` gives back the
// same bytes: anything without a readable form is written as raw bytes.
//
//   FORM VORN [legacy]
//   SCEN {
//     NAME "intro.lws"
//     PRPS {
//       PROP int "frameStart" 0
//       PROP float "framesPerSecond" 30
//     }
//     CHAN { NAME "renderCamera" TYPE 2 VALS { VRUN 1001 0 VDAT 3 : 0.5 1 2 } }
//   }
//   XXXX raw < 0001 02ff >
//   trailing < 00 >          # bytes after the FORM, if any
//
// PROP types: int, float, string, vec (3 floats), int2, float2. A float may be
// written as 0x followed by its 8 hex digits of bits. '#' starts a comment.

#include <string>
#include <vector>

// False with a message naming the line when the text is malformed.
bool buildSceneText(const std::string& text, std::vector<unsigned char>& out, std::string& error);
// False with the reason when the bytes are not a well-formed scene file.
bool dumpSceneText(const std::vector<unsigned char>& bytes, const char* name, std::string& out,
                   std::string& error);
