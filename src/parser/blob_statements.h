#pragma once
// The "blob" statement, and the parts of a component's statement that the isoblob's
// components share.
struct BlobComponent;
struct SceneObject;
struct Texture;
struct Transform;
struct Vector;

// The "blob" statement, after its keyword.
SceneObject* Parse_Blob_Object();
// A component's modifiers up to its closing brace.
void Parse_Blob_Component_Modifiers(BlobComponent* component);

// The transforms of one kind of component, for the modifiers of its statement.
struct ComponentTransforms {
  void (*translate)(void* component, const Vector& v);
  void (*rotate)(void* component, const Vector& v);
  void (*scale)(void* component, const Vector& v);
  void (*transform)(void* component, const Transform* t);
};
// A component's modifiers up to its closing brace (pigment, normal and finish into the top
// layer of its texture, whole textures, transforms); the blob's and the isoblob's share them.
void Parse_Component_Modifiers(void* component, Texture** texture, const ComponentTransforms& transforms);
// A component's strength; the "strength" keyword before it is optional.
double Parse_Blob_Strength();
