#pragma once
// The statements of the shapes made by functions: isosurface, parametric, isoblob.
struct SceneObject;

// The "isosurface" statement, after its keyword.
SceneObject* Parse_Isosurface_Object();
// The "parametric" statement, after its keyword.
SceneObject* Parse_Parametric_Object();
// The "isoblob" statement, after its keyword.
SceneObject* Parse_Isoblob_Object();
