#pragma once
// The bodies of the image keywords of patterns: "image_map { ... }" of a pigment and
// "bump_map { ... }" of a normal.  Each reads its own braces.
struct Pigment;
struct Tnormal;

void Parse_Image_Map(Pigment* pigment);
void Parse_Bump_Map(Tnormal* normal);
