#pragma once
// The height field: a surface over a grid of 16-bit heights taken from an image.  In its
// grid space column x runs 0..W-1, row z 0..H-1 and the height y is the raw sample; Trans
// starts as the scaling onto the unit cube.  Each cell is two flat triangles split along
// the diagonal from (x+1, z) to (x, z+1); "smooth" interpolates stored vertex normals.
// Rays walk a coarse grid of blocks carrying their height ranges, then the cells inside.
#include <cstdint>

#include "core/objects.h"

struct Box;
struct Image;
struct Ray;

struct HFieldBlock {
  int32_t x0, x1, z0, z1;  // first and last cell column and row
  double min_y, max_y;     // height range of the block's cells
};

constexpr int HF_CACHE_SIZE = 16;

struct HFieldCacheEntry {
  double x, z;    // grid-space place of a hit of the latest intersection call
  Vector normal;  // the flat grid-space normal of the triangle hit there
};

// Shared by every copy of one height field; freed by the last Destroy_HField.
struct HFieldData {
  int32_t users;
  int32_t cache_count;
  int32_t normal_rows;
  int32_t max_x;  // last cell column, W - 2
  int32_t max_z;  // last cell row, H - 2
  uint16_t min_height;
  uint16_t max_height;
  int32_t block_columns, block_rows;
  int32_t block_width, block_depth;
  uint16_t** heights;             // H rows of W; row 0 is the image's last row
  int16_t (**vertex_normals)[3];  // H rows of W unit normals times 32767; smooth fields only
  HFieldCacheEntry normal_cache[HF_CACHE_SIZE];
  HFieldBlock** blocks;  // block_rows rows of block_columns
};

struct HField : SceneObject {
  Transform* Trans;  // grid space to world; always present
  Box* container;    // grid-space bounds: (0, floor, 0) to (W-1, max_height + 0.001, H-1)
  HFieldData* data;
  int32_t smooth_mode;  // the value given with "smooth"; 0 when none
};

extern const ObjectMethods HField_Methods;

// Image kinds a height field reads, with 16-bit grey samples asked of the readers.
constexpr int HFIELD_IMAGE_TYPES = 16 | 64 | 128 | 256 | 0x800;

HField* Create_HField();
// The container over a grid of width x height samples (both at least 2) and the scaling of
// that grid onto the unit cube, before the modifiers.
void Size_HField(HField* field, int width, int height);
// Heights, vertex normals and blocks from the image; once, after the modifiers.
void Compute_HField(HField* field, const Image* image);
void Compute_HField_BBox(HField* field);

// What the object modifiers hand to a height field; nothing for other objects.
void Set_HField_Smooth_Mode(SceneObject* object, int mode);
// The level as a fraction of the full height (already scaled for old scenes).
void Set_HField_Water_Level(SceneObject* object, double level);

// The object as a height field, or null.
inline HField* As_HField(SceneObject* object) {
  return object != nullptr && object->Methods == &HField_Methods ? static_cast<HField*>(object) : nullptr;
}

int All_HField_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_HField(const Vector& point, SceneObject* object);
void HField_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_HField(SceneObject* object);
void Translate_HField(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_HField(SceneObject* object, const Vector& v, const Transform* t);
void Scale_HField(SceneObject* object, const Vector& v, const Transform* t);
void Transform_HField(SceneObject* object, const Transform* t);
void Destroy_HField(SceneObject* object);
