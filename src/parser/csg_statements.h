#pragma once
// The statements of the compound objects: CSG and motion blur.
struct SceneObject;

// The CSG statements, after their keyword, with the kind bits of shapes/csg.h: union 1,
// intersection 2, difference 6, merge 8.
SceneObject* Parse_Csg_Object(int kind_bits);
// The "motion_blur" statement, after its keyword: the body is read once per time step.
SceneObject* Parse_Motion_Blur_Object();
