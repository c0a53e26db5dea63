#pragma once
// The statements of the bicubic patch, the julia fractal and text, each read after its
// keyword.
struct SceneObject;

// The "bicubic_patch" statement, after its keyword.
SceneObject* Parse_Bicubic_Patch_Object();
// The "julia_fractal" statement, after its keyword.
SceneObject* Parse_Julia_Fractal_Object();
// The "text" statement, after its keyword.
SceneObject* Parse_Text_Object();
