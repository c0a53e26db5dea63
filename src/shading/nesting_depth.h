#pragma once
// How deep objects and patterns nest inside a scene value: the depth that every recursion
// over the value (copying, freeing, shading, intersecting) goes down to.  Shared maps carry
// their own depth (Blend_Map::Nesting_Levels and Nesting_Patterns), so a value is measured
// by walking only the parts it owns.
struct Blend_Map;
struct Interior;
struct Pigment;
struct SceneObject;
struct Texture;
struct Tnormal;

struct Nesting_Depth {
  int levels = 0;    // objects and the patterns that hold pigments, normals or textures
  int patterns = 0;  // those patterns alone
};

Nesting_Depth Deeper(const Nesting_Depth& a, const Nesting_Depth& b);
// A pattern that holds what has this depth.
Nesting_Depth Pattern_Level(const Nesting_Depth& inside);

// The depth of a pigment list, a normal, a texture list, an interior (its media densities).
Nesting_Depth Pigment_Nesting(const Pigment* pigment);
Nesting_Depth Tnormal_Nesting(const Tnormal* tnormal);
Nesting_Depth Texture_Nesting(const Texture* textures);
Nesting_Depth Interior_Nesting(const Interior* interior);
// An object with everything inside it, the object itself counted: the depth kept in the
// object when it has been measured, else worked out.
Nesting_Depth Object_Nesting(const SceneObject* object);
// Works the depth of an object out again from its own parts and the depths of what it
// holds, and keeps it in the object.
Nesting_Depth Measure_Object_Nesting(SceneObject* object);
// A map of pigments, normals or textures counted as one pattern level above its deepest
// entry; a map of colours or slopes nests nothing.
Nesting_Depth Map_Nesting(const Blend_Map* map);
