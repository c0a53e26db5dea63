#pragma once
// Bodies of the normal, finish and texture statements, the interior-keyword warning of
// finishes, and the filter-to-transmit conversion that older scenes apply when they layer
// textures.
struct Finish;
struct Material;
struct Pigment;
struct Texture;
struct Tnormal;

// Reads a normal body (the caller reads the braces) into the normal in the slot.
void Parse_Normal_Body(Tnormal** tnormal);
// Reads a texture body (the caller reads the braces); returns the new texture list.  Scenes
// of language versions below 3.00 are read in the older flat syntax (Parse_Old_Texture).
Texture* Parse_Texture_Body();
// The flat texture syntax of language versions below 3.00, where pigment, normal and
// finish keywords stand directly in the texture; returns the new texture list.
Texture* Parse_Old_Texture();
// "{ textures tile2 textures }" after the keyword tiles: a checker of two texture lists.
Texture* Parse_Tiles();
// The transformations, warps and no_bump_scale that may follow a patterned texture.
void Parse_Texture_Transforms(Texture* texture);

// Reads "{ ... }" into the finish in the slot (made when empty; a finish identifier first
// replaces it by a copy).
void Parse_Finish_Body(Finish** finish);
// Warns that an interior keyword stands in a finish.
void Interior_Keyword_Warning(const char* text);
// Moves the filter of every colour of the pigment into its transmit.
void Filter_To_Transmit(Pigment* pigment);
// Reads "{ ... }" into the material's texture, interior texture and interior.
void Parse_Material_Body(Material* material);
