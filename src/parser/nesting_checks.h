#pragma once
// The nesting of objects and patterns while a scene is read.  The readers count how deep
// they are inside each other; a value made or copied at some depth is measured, so that no
// scene value nests deeper than MAX_NESTING_LEVELS (objects and patterns together) or
// MAX_NESTED_PATTERNS (patterns alone), whether written out, declared and reused, or built
// by a loop.  Past a limit the run stops naming the construct.
#include "shading/nesting_depth.h"

struct Blend_Map;
struct SceneObject;

// Set while an object statement is read, for what is read inside it.
class Object_Nesting_Scope {
 public:
  Object_Nesting_Scope();
  ~Object_Nesting_Scope();
  // Names the statement for the objects read inside it.
  void Name(const char* keyword);
  Object_Nesting_Scope(const Object_Nesting_Scope&) = delete;
  Object_Nesting_Scope& operator=(const Object_Nesting_Scope&) = delete;

 private:
  const char* outer_name_;
};

// Set while a pattern that holds pigments, normals or textures is read (a map, a list, a
// pigment_pattern, a material_map, tiles).
class Pattern_Nesting_Scope {
 public:
  explicit Pattern_Nesting_Scope(const char* construct);
  ~Pattern_Nesting_Scope();
  Pattern_Nesting_Scope(const Pattern_Nesting_Scope&) = delete;
  Pattern_Nesting_Scope& operator=(const Pattern_Nesting_Scope&) = delete;

 private:
  const char* outer_name_;
};

// Names the construct the objects read inside it belong to (clipped_by, bounded_by).
class Nesting_Context {
 public:
  explicit Nesting_Context(const char* construct);
  ~Nesting_Context();
  Nesting_Context(const Nesting_Context&) = delete;
  Nesting_Context& operator=(const Nesting_Context&) = delete;

 private:
  const char* outer_name_;
};

// A labelled object that modify changed, standing depth_above levels inside its frame-level
// object: what its new modifiers hold counts from there.
void Check_Modified_Object(SceneObject* object, int depth_above);

// Fatal when a value would reach past a limit from where it is placed.  An object made (it is
// measured, and keeps its depth) or copied (it keeps its original's) by the innermost object
// statement stands at that statement's level; a pattern value (its own level counted) at the
// level of the innermost pattern scope.
void Check_Object_Nesting(SceneObject* object, bool copied);
void Check_Pattern_Nesting(const Nesting_Depth& depth);
// Measures a map just made and keeps its depth in it (a map is shared, so it is measured
// once), then checks it at the level of the innermost pattern scope.
void Measure_Blend_Map(Blend_Map* map);
// Back to no nesting (a new parse).
void Reset_Nesting();
