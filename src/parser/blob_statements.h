#pragma once
// The "blob" statement, and the parts of a component's statement that the isoblob's
// components share.
struct BlobComponent;
struct SceneObject;
struct Texture;

// The "blob" statement, after its keyword.
SceneObject* Parse_Blob_Object();
// A component's modifiers up to its closing brace.
void Parse_Blob_Component_Modifiers(BlobComponent* component);

// The current token and those after it among pigment, normal and finish, into the top layer
// of the component's texture (a copy of the default texture when it has none).
void Parse_Blob_Texture_Parts(Texture** texture);
// A component's strength; the "strength" keyword before it is optional.
double Parse_Blob_Strength();
