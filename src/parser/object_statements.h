#pragma once
// Object statements: the dispatcher that chooses a statement parser by its keyword, the
// object-identifier prefix a shape's body may start with, and the modifiers every object
// accepts up to its closing brace.
struct SceneObject;

// Reads one token; when it starts an object statement, parses the whole statement and
// returns the object; otherwise pushes the token back and returns null.
SceneObject* Parse_Any_Object();
// Called right after a shape's opening brace: a copy of a declared object (with its
// modifiers read) when one follows, else null.
SceneObject* Parse_Object_Identifier_Prefix();
// Reads the modifiers, then the closing brace.
void Parse_Object_Modifiers(SceneObject* object);
