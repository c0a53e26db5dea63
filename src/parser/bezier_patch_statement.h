#pragma once
// The "bezier_patch" statement and its trimming shapes ("trimmed_by"), also read as the
// value of a declaration.
struct SceneObject;
struct TrimShape;

// After the keyword: a trimmed rational bezier patch with its modifiers.
SceneObject* Parse_Bezier_Patch_Object();
// After the keyword "trimmed_by": a new shape, a declared one shared, or a private copy of a
// declared one when it is rotated, scaled, translated or given a type.
TrimShape* Parse_Trimmed_By();
