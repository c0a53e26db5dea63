#pragma once
// Readers shared by many statements: colour maps, the #default block, the matrix operand,
// transform blocks and references, and the object-list push.
#include "core/transform.h"

struct Blend_Map;
struct SceneObject;
struct Texture;

Blend_Map* Parse_Colour_Map();
void Parse_Default_Block();
// "<" twelve floats ">" into the first three columns of the four rows.
void Parse_Matrix_12(Matrix& matrix);
// A transform identifier (copied) or a transform block; the caller owns the result.
Transform* Parse_Transform_Ref();
Transform* Parse_Transform_Block();
// Puts the new texture list on top of the list in the slot (a null list changes nothing).
void Layer_Texture(Texture** slot, Texture* textures);
// The object becomes the head of the list; its sibling link is the old head.
void Push_Object(SceneObject* object, SceneObject** head);
