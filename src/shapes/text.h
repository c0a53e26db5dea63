#pragma once
// The text object: a union of glyphs, each a character's TrueType outline (in em units)
// extruded along +z from 0 to the thickness, placed side by side by the font's advance
// widths and kerning pairs.
#include <cstdint>

#include "core/objects.h"

struct GlyphOutline;
struct FontFileInfo;
struct CSG;
struct Ray;

struct Glyph : SceneObject {
  Transform* Trans;  // glyph space (em units) to world
  GlyphOutline* Outline;  // in the font cache; shared, never freed here
  double Depth;
};

extern const ObjectMethods Glyph_Methods;

void Compute_Text(CSG* text, const char* font_name, const char* string, double thickness, const Vector& offset,
                  int alignment);
double text_width(FontFileInfo* font, const uint16_t* codes, int count, const Vector& offset);

int All_Glyph_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Glyph(const Vector& point, SceneObject* object);
SceneObject* Copy_Glyph(SceneObject* object);
void Translate_Glyph(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Glyph(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Glyph(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Glyph(SceneObject* object, const Transform* t);
void Destroy_Glyph(SceneObject* object);
void Compute_Glyph_BBox(Glyph* glyph);
Glyph* Create_Glyph();

// Crossing-number test of the outline in em units: 1 inside, 0 outside.
int point_in_glyph_outline(double x, double y, const GlyphOutline* outline);
int solve_quadratic_in_range(double a, double b, double c, double lo, double hi, double roots[2]);
