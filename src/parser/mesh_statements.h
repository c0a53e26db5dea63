#pragma once
// The "mesh" and "mesh2" statements.
struct SceneObject;

// The "mesh" and "mesh2" statements, after their keywords.
SceneObject* Parse_Mesh_Object();
SceneObject* Parse_Mesh2_Object();
// The parse-time hash tables of the "mesh" statement; freeing accepts tables never made (a
// statement stopped by an error leaves its tables for the end of the frame).
void Init_Mesh_Hash_Tables();
void Free_Mesh_Hash_Tables();
