#pragma once

class CVeLppPassCallBack;
struct SShaderProgram;

// One compiled pass shader: its program (annotation and switches) and the
// material type; an empty entry was not compiled (or failed).
struct SVePassShader {
    SShaderProgram* program = nullptr;
    CVeLppPassCallBack* callback = nullptr;
    int materialType = -1;
    bool attempted = false;
    bool ok() const { return materialType >= 0; }
};
