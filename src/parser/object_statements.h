#pragma once
// Object statements: the dispatcher that picks a statement parser by keyword, the
// modifiers every object accepts, and the finishing of a parsed object (inherited
// settings, light list) before it joins the frame.
struct SceneObject;

// Reads one token; when it starts an object statement, parses the statement and returns
// the new object, otherwise pushes the token back and returns null.
SceneObject* Parse_Any_Object();
// Called by a shape statement right after its "{": a declared object named there is copied,
// its modifiers are read, and the copy is returned for the statement to return.  Null (with
// the token pushed back) when no object identifier follows.
SceneObject* Parse_Object_Identifier_Prefix();
// Reads modifiers until a token that is none, then the closing "}".
void Parse_Object_Modifiers(SceneObject* object);
// The objects of a bounded_by or clipped_by body, chained in the order read.
SceneObject* Parse_Bound_Clip_List();

// Defaults and inheritance of a complete object, then of its children.
void Finish_Parsed_Object(SceneObject* object, SceneObject* parent);
// Links a finished top-level object into the frame's object list.
void Add_Object_To_Frame(SceneObject* object);
// The transformation keyword just read (rotate, scale, translate, transform, matrix) with its
// value, applied to the object; false for any other keyword.
bool Parse_Object_Transformation(SceneObject* object);

// Flag propagation into CSG trees.
void Mark_Csg_Children(SceneObject* csg, unsigned flags);
void Propagate_Hollow(SceneObject* csg, unsigned value, unsigned mask, unsigned stop_bits);

// Light-group settings handed down a tree: a light group of 0 becomes 1 (all); a compound
// object passes its light group, no-shadow group and their negations to every child that
// has none.
void Propagate_Object_Light_Groups(SceneObject* object);
// Photon settings that cannot go together on one object (changed is 1, 2 or 16).
void Check_Photon_Flags(SceneObject* object, int changed);
