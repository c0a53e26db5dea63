#pragma once
// The statements of the swept shapes (lathe, surface of revolution, prism, sphere sweep),
// each read after its keyword: the spline kind, the points, then the modifiers.
struct SceneObject;

// The "lathe" statement, after its keyword.
SceneObject* Parse_Lathe_Object();
// The "sor" statement, after its keyword.
SceneObject* Parse_Sor_Object();
// The "prism" statement, after its keyword.
SceneObject* Parse_Prism_Object();
// The "sphere_sweep" statement, after its keyword.
SceneObject* Parse_Sphere_Sweep_Object();
