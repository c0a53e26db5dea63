// The "mesh" and "mesh2" statements.  "mesh" lists its triangles one by one and merges
// equal vertices, normals and uv pairs through hash tables that live for one statement;
// "mesh2" gives the lists and the index triples of its faces directly.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/memory.h"
#include "core/messages.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/mesh_statements.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/texture.h"
#include "shapes/mesh.h"

namespace {

// Turns the text of two statement kinds into a Mesh with its MeshData of points, triangles and
// normals. Parse_Mesh_Object gathers triangles in growing work lists, looks their points up in one
// global set of tables to get list positions, and copies the lists to exact size at the end.
// Parse_Mesh2_Object allocates its arrays from the counts it reads and fills them in place. The
// tables must be made before a Mesh_Find lookup and hold positions rather than pointers, so the
// lists may move as they grow. Both statements finish alike: bounding box, object modifiers, then
// the bounding tree.
constexpr int HASH_SIZE = 1000;
// List positions and counts are 32-bit, so growth stops here. One more doubling would still fit in
// 64 bits but not in an int32_t, which is why make_room computes in 64 bits.
constexpr int32_t MAX_LIST_CAPACITY = 1073741823;  // 2^30 - 1
constexpr double EQUAL_TOLERANCE = 1.0e-10;
// Compared with a squared distance in normals_differ, so it stands for a distance of 1e-5 between
// two normals.
constexpr double DIFFERENT_NORMALS = 1.0e-10;
constexpr double INSIDE_TOLERANCE = 1.0e-10;

// One stored point in a hash chain. P repeats the coordinates so that a walk along the chain need
// not touch the list, and Index is the point's place there.
struct MeshHashEntry {
  int Index;
  float P[3];
  MeshHashEntry* Next;
};

// Like MeshHashEntry, but P stays double because uv pairs are stored and compared without
// narrowing to float.
struct MeshUVHashEntry {
  int Index;
  double P[2];
  MeshUVHashEntry* Next;
};

// Heads of HASH_SIZE chains, owned by this file. They are null while no statement has tables,
// which Free_Mesh_Hash_Tables relies on.
MeshHashEntry** MeshVertexHash = nullptr;
MeshHashEntry** MeshNormalHash = nullptr;
MeshUVHashEntry** MeshUVHash = nullptr;

// A growing working list of one kind.
template <typename T>
struct WorkList {
  // Owned by the list and possibly moved by make_room, so a pointer into it must not be kept
  // across a call that can grow the same list.
  T* items;
  int32_t count;
  int32_t capacity;
};

// The capacity must be above zero, since make_room grows by doubling.
template <typename T>
void init_list(WorkList<T>& list, int32_t capacity) {
  list.items = MEM_NEW_ARRAY(T, static_cast<size_t>(capacity), "temporary triangle mesh data");
  list.count = 0;
  list.capacity = capacity;
}

// Call this before writing at items[count]. It ensures one free place and does nothing while there
// is one. The message is used only when the list is already at its limit.
template <typename T>
void make_room(WorkList<T>& list, const char* full_message) {
  if (list.count < list.capacity) return;
  if (list.capacity >= MAX_LIST_CAPACITY) Fatal_Error("%s", full_message);
  int64_t grown = 2 * static_cast<int64_t>(list.capacity);
  // Starting from 256 the doubling reaches 2^29, and the next step, 2^30, is cut to 2^30 - 1, so
  // the last growth is one item short of double.
  if (grown > MAX_LIST_CAPACITY) grown = MAX_LIST_CAPACITY;
  list.items = static_cast<T*>(
      MEM_REALLOC(list.items, sizeof(T) * static_cast<size_t>(grown), "temporary triangle mesh data"));
  list.capacity = static_cast<int32_t>(grown);
}

// The list copied into a block of exactly its length; the working block is freed.
template <typename T>
T* final_copy(WorkList<T>& list) {
  // An empty list gives null rather than a block of length zero. The count is left as it was, but
  // the list cannot be used again without init_list.
  T* result = nullptr;
  if (list.count > 0) {
    result = MEM_NEW_ARRAY(T, static_cast<size_t>(list.count), "triangle mesh data");
    std::memcpy(result, list.items, sizeof(T) * static_cast<size_t>(list.count));
  }
  MEM_FREE(list.items);
  list.items = nullptr;
  return result;
}

const char* const TOO_MANY_POINTS = "Too many normals/vertices in mesh.\n";

// The product truncated towards zero as a 32-bit integer would hold it; values beyond that
// range (and NaN) wrap the way the 64-bit value does instead of being undefined.
uint32_t hash_term(double product) {
  // Written as a negated comparison so that NaN also ends here. The bound lies just under 2^63,
  // about 9.22e18, beyond which the conversion to int64_t would be undefined.
  if (!(std::fabs(product) < 9.0e18)) return 0;
  // Negative products wrap: -2.5 truncates to -2 and becomes 4294967294, so the remainder taken by
  // the callers is never negative.
  return static_cast<uint32_t>(static_cast<int64_t>(product));
}

// Beside each point table, its points whose three coordinates are all at least 2^-9 in size,
// found by their bits.  Two floats of that size closer than the tolerance are equal (their
// spacing there, 2^-33, is above it), so a point of that size matches only a point of the
// same bits, and the table holds at most one of those: the chain's first match, found without
// walking a chain (a thousand chains for the points of a whole mesh grow long).  The slots
// hold the points' places in their list.
struct ExactPoints {
  // Open addressing with linear probing. Entries are not removed one by one, so a probe may stop
  // at the first empty slot.
  int32_t* slots;   // -1: empty
  size_t capacity;  // a power of two
  // Number of filled slots. add_exact_point compares it with the capacity to keep empty slots
  // available.
  size_t count;
};
ExactPoints* MeshVertexExact = nullptr;
ExactPoints* MeshNormalExact = nullptr;

constexpr float EXACT_SIZE = 0x1p-9f;

int32_t* new_exact_slots(size_t capacity) {
  auto* slots = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * capacity, "mesh hash table"));
  for (size_t i = 0; i < capacity; i++) slots[i] = -1;
  return slots;
}

ExactPoints* create_exact_points() {
  auto* table = MEM_NEW(ExactPoints, "mesh hash table");
  // Must be a power of two, because exact_home and exact_slot wrap by masking with capacity - 1;
  // doubling keeps it so.
  table->capacity = 1024;
  table->slots = new_exact_slots(table->capacity);
  return table;
}

void destroy_exact_points(ExactPoints* table) {
  if (table == nullptr) return;
  MEM_FREE(table->slots);
  MEM_FREE(table);
}

// Mixes the bit patterns of the three floats. Multiplication carries differences towards the high
// bits, so the result is taken from the upper half before it is masked to the table size.
size_t exact_home(const SnglVector& p, size_t capacity) {
  uint32_t bits[3];
  std::memcpy(bits, p, sizeof bits);
  uint64_t h = (uint64_t{bits[0]} << 32 | bits[1]) * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) ^ bits[2];
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h >> 32) & (capacity - 1);
}

// The slot holding the point of p's bits, or the empty slot where it would go.
int32_t* exact_slot(ExactPoints* table, const SnglVector* points, const SnglVector& p) {
  // The loop has no end test of its own: it ends because add_exact_point keeps at least three
  // tenths of the slots empty. The points argument must be the list's current block, as the slots
  // hold only positions.
  for (size_t i = exact_home(p, table->capacity);; i = (i + 1) & (table->capacity - 1)) {
    int32_t* slot = &table->slots[i];
    if (*slot < 0 || std::memcmp(points[*slot], p, sizeof(SnglVector)) == 0) return slot;
  }
}

// The point must already be written at points[index] and must not be in the table yet, since the
// count goes up without a check.
void add_exact_point(ExactPoints* table, const SnglVector* points, int index) {
  // Grows before the table would be more than 70 percent full. With 1024 slots the limit is 7168,
  // so 716 points fit and adding the 717th doubles the table.
  if (10 * (table->count + 1) > 7 * table->capacity) {
    int32_t* old = table->slots;
    const size_t old_capacity = table->capacity;
    table->capacity *= 2;
    table->slots = new_exact_slots(table->capacity);
    // A home slot depends on the capacity, so the old entries are placed again by their bits
    // instead of being copied across.
    for (size_t i = 0; i < old_capacity; i++)
      if (old[i] >= 0) *exact_slot(table, points, points[old[i]]) = old[i];
    MEM_FREE(old);
  }
  *exact_slot(table, points, points[index]) = index;
  table->count++;
}

// Zero fails the test, which matters because 0.0 and -0.0 are equal but differ in bits; they go
// through the tolerance search instead. Infinity and NaN fail as well.
bool exact_size(float v) { return std::fabs(v) >= EXACT_SIZE && std::fabs(v) <= FLT_MAX; }

// Returns the position of a matching point, or appends the point and returns its new position.
// Narrowing to float comes first, so hashing, comparing and storing all use the same values.
int mesh_hash_point(MeshHashEntry** table, ExactPoints* exact, WorkList<SnglVector>& list, const Vector& point) {
  const float x = static_cast<float>(point[X]), y = static_cast<float>(point[Y]), z = static_cast<float>(point[Z]);
  // For the point (1, 2, 3) the terms are 1389, 4270 and 326. Their exclusive or is 5253, so the
  // chain is 253.
  const uint32_t slot = (hash_term(y * 694.7) ^ hash_term(z * 1423.6) ^ hash_term(x * 326.0)) % HASH_SIZE;
  const bool by_bits = exact_size(x) && exact_size(y) && exact_size(z);
  if (by_bits) {
    const SnglVector p = {x, y, z};
    const int32_t found = *exact_slot(exact, list.items, p);
    if (found >= 0) return found;
  } else {
    for (const MeshHashEntry* e = table[slot]; e != nullptr; e = e->Next)
      if (std::fabs(e->P[0] - x) < static_cast<float>(EQUAL_TOLERANCE) &&
          std::fabs(e->P[1] - y) < static_cast<float>(EQUAL_TOLERANCE) &&
          std::fabs(e->P[2] - z) < static_cast<float>(EQUAL_TOLERANCE))
        return e->Index;
  }
  // Must come before the position is taken and before list.items is used below, as it may move the
  // block.
  make_room(list, TOO_MANY_POINTS);
  const int index = list.count++;
  list.items[index][0] = x;
  list.items[index][1] = y;
  list.items[index][2] = z;
  // Points found by their bits are put in the chain too, because a later point with a smaller
  // coordinate searches only the chain and can lie within the tolerance of one of them.
  MeshHashEntry* entry = MEM_NEW(MeshHashEntry, "mesh data");
  *entry = MeshHashEntry{index, {x, y, z}, table[slot]};
  table[slot] = entry;
  // Comes after the coordinates are written, since the insertion reads them back from the list to
  // find the slot.
  if (by_bits) add_exact_point(exact, list.items, index);
  return index;
}

int Mesh_Find_Vertex(WorkList<SnglVector>& list, const Vector& point) {
  return mesh_hash_point(MeshVertexHash, MeshVertexExact, list, point);
}

int Mesh_Find_Normal(WorkList<SnglVector>& list, const Vector& point) {
  return mesh_hash_point(MeshNormalHash, MeshNormalExact, list, point);
}

// Uses the chains alone, with no table by bits beside them.
int Mesh_Find_UV(WorkList<UV_Vector>& list, const UV_Vector& uv) {
  const uint32_t slot = (hash_term(uv[V] * 694.7) ^ hash_term(uv[U] * 326.0)) % HASH_SIZE;
  for (const MeshUVHashEntry* e = MeshUVHash[slot]; e != nullptr; e = e->Next)
    if (std::fabs(e->P[0] - uv[U]) < EQUAL_TOLERANCE && std::fabs(e->P[1] - uv[V]) < EQUAL_TOLERANCE)
      return e->Index;
  make_room(list, TOO_MANY_POINTS);
  const int index = list.count++;
  list.items[index] = uv;
  MeshUVHashEntry* entry = MEM_NEW(MeshUVHashEntry, "mesh data");
  *entry = MeshUVHashEntry{index, {uv[U], uv[V]}, MeshUVHash[slot]};
  MeshUVHash[slot] = entry;
  return index;
}

// Compares pointers, not contents, and walks the whole list. A null texture gives -1, the mark for
// a triangle without one. The list takes its own share of a new texture, which Parse_Mesh_Object
// releases at the end.
int Mesh_Find_Texture(WorkList<Texture*>& list, Texture* texture) {
  if (texture == nullptr) return -1;
  for (int i = 0; i < list.count; i++)
    if (list.items[i] == texture) return i;
  make_room(list, "Too many textures in mesh.\n");
  list.items[list.count] = Share_Texture(texture);
  return list.count++;
}

// Tests for exactly zero area, with no tolerance. Corners (0,0,0), (1,0,0) and (2,0,0) give edges
// (-1,0,0) and (1,0,0), whose cross product is zero.
int Degenerate_Triangle(const Vector& p1, const Vector& p2, const Vector& p3) {
  Vector a, b, n;
  VSub(a, p1, p2);
  VSub(b, p3, p2);
  VCross(n, a, b);
  return VLength(n) == 0.0;
}

// The optional "uv_vectors" item of a triangle.
int parse_mesh_uv_vectors(UV_Vector uv[3]) {
  Get_Token();
  if (CurrentToken.Token_Id != UV_VECTORS_TOKEN) {
    // The token belongs to whatever follows, and uv is left untouched, so the caller's earlier
    // values remain in force.
    Unget_Token();
    return 0;
  }
  Check_Unofficial_Version(30);
  for (int i = 0; i < 3; i++) {
    Parse_UV_Vector(uv[i]);
    Skip_Optional_Comma();
  }
  return 1;
}

// Hands back the pointer carried by the token without taking a share, so a triangle that is
// dropped later has no texture to release.
Texture* texture_identifier() {
  Get_Token();
  if (CurrentToken.Token_Id != TEXTURE_ID_TOKEN) Expected_Token_Error(TEXTURE_ID_TOKEN);
  return static_cast<Texture*>(CurrentToken.Data);
}

// Any number of "texture { id }" items, optionally ended by one "texture_list { a b c }".
Texture* parse_mesh_textures(Texture** second, Texture** third) {
  Texture* first = nullptr;
  *second = *third = nullptr;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == TEXTURE_TOKEN) {
      Expect_Open_Brace();
      // A later texture item replaces an earlier one. The second and third results stay null
      // unless a texture_list sets them.
      first = texture_identifier();
      Expect_Close_Brace();
      continue;
    }
    if (CurrentToken.Token_Id == TEXTURE_LIST_TOKEN) {
      Check_Unofficial_Version(40);
      Expect_Open_Brace();
      first = texture_identifier();
      *second = texture_identifier();
      *third = texture_identifier();
      Expect_Close_Brace();
      return first;
    }
    Unget_Token();
    return first;
  }
}

// The result is 1 or 0, not the size of the difference.
double normals_differ(const Vector& a, const Vector& b) {
  Vector d;
  VSub(d, a, b);
  return VDot(d, d) > DIFFERENT_NORMALS;
}

// Widening a float to double is exact, so calculations see the very values that are stored.
Vector stored_point(const SnglVector& v) { return Vector{{v[0], v[1], v[2]}}; }

// Needs mesh->Data to be set already. A vector with every component below the tolerance counts as
// not given, which also keeps the division away from a zero length; (0,0,2) is stored as (0,0,1).
void set_inside_direction(Mesh* mesh, const Vector& inside) {
  MeshData* data = mesh->Data;
  if (std::fabs(inside[X]) >= INSIDE_TOLERANCE || std::fabs(inside[Y]) >= INSIDE_TOLERANCE ||
      std::fabs(inside[Z]) >= INSIDE_TOLERANCE) {
    VScale(data->Inside_Direction, inside, 1.0 / VLength(inside));
    mesh->Has_Inside_Direction = 1;
  } else {
    mesh->Has_Inside_Direction = 0;
  }
}

MeshData* create_mesh_data() {
  MeshData* data = MEM_NEW(MeshData, "triangle mesh data");
  // The mesh being built is the first user of the data.
  data->Users = 1;
  return data;
}

// A count: the integer part of a float, then an optional comma.
int parse_count() {
  const double v = Parse_Float();
  Skip_Optional_Comma();
  // Out-of-range values are held at the int limits because converting them would be undefined. The
  // negated test sends NaN to INT32_MIN, which callers see as a count below 1. Ordinary values
  // truncate: 3.7 gives 3.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(v);
}

// An index truncated towards zero when it lies in 0..count-1; false otherwise.
bool index_in_range(double v, int count, int32_t* out) {
  // With a count of 4, the value 3.9 gives 3 and -0.5 gives 0, while 4.0 and NaN are refused.
  if (!(v > -1.0 && v < static_cast<double>(count))) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

void parse_index_triple(int32_t out[3], int count, const char* message) {
  Vector v;
  Parse_Vector(v);
  Skip_Optional_Comma();
  for (int a = 0; a < 3; a++)
    if (!index_in_range(v[a], count, &out[a])) Fatal_Error("%s", message);
}

// Looks at the current token without consuming it, so the caller must fetch a token first and put
// it back afterwards.
bool starts_float() {
  switch (CurrentToken.Token_Id) {
    case FLOAT_FUNCT_TOKEN:
    case DASH_TOKEN:
    case LEFT_PAREN_TOKEN:
    case PLUS_TOKEN:
      return true;
    default:
      return false;
  }
}

// The vectors of a list section ("{ count, v, v, ... }"), each divided by its length when
// normalise is set; a count below 1 gives none.
SnglVector* parse_vector_section(int* count, bool normalise, bool vertices) {
  // The caller owns the returned array. A missing vertex is an error, whereas an empty section of
  // normals simply gives null and a count of 0.
  Expect_Open_Brace();
  const int n = parse_count();
  if (vertices && n < 1) Fatal_Error("No vertices in triangle mesh.\n");
  SnglVector* list = nullptr;
  *count = n > 0 ? n : 0;
  if (n > 0) {
    list = MEM_NEW_ARRAY(SnglVector, static_cast<size_t>(n), "triangle mesh data");
    for (int i = 0; i < n; i++) {
      Vector v;
      Parse_Vector(v);
      Skip_Optional_Comma();
      // A zero normal stays zero: it cannot be given a direction.
      if (normalise) {
        const double len = VLength(v);
        if (len > 0.0) VScaleEq(v, 1.0 / len);
      }
      for (int a = 0; a < 3; a++) list[i][a] = static_cast<float>(v[a]);
    }
  }
  Expect_Close_Brace();
  return list;
}

}  // namespace

void Init_Mesh_Hash_Tables() {
  // Clears tables left by a statement that stopped early, so that their entries are not lost when
  // the pointers are overwritten.
  Free_Mesh_Hash_Tables();
  // The slots are not set here, yet lookup and freeing follow each chain until a null pointer, so
  // they depend on the array arriving zeroed.
  MeshVertexHash = MEM_NEW_ARRAY(MeshHashEntry*, HASH_SIZE, "mesh hash table");
  MeshNormalHash = MEM_NEW_ARRAY(MeshHashEntry*, HASH_SIZE, "mesh hash table");
  MeshUVHash = MEM_NEW_ARRAY(MeshUVHashEntry*, HASH_SIZE, "mesh hash table");
  MeshVertexExact = create_exact_points();
  MeshNormalExact = create_exact_points();
}

void Free_Mesh_Hash_Tables() {
  for (MeshHashEntry** table : {MeshVertexHash, MeshNormalHash}) {
    if (table == nullptr) continue;
    for (int i = 0; i < HASH_SIZE; i++)
      for (MeshHashEntry* e = table[i]; e != nullptr;) {
        // Read before the entry is freed, as the link lives inside it.
        MeshHashEntry* next = e->Next;
        MEM_FREE(e);
        e = next;
      }
    MEM_FREE(table);
  }
  if (MeshUVHash != nullptr) {
    for (int i = 0; i < HASH_SIZE; i++)
      for (MeshUVHashEntry* e = MeshUVHash[i]; e != nullptr;) {
        MeshUVHashEntry* next = e->Next;
        MEM_FREE(e);
        e = next;
      }
    MEM_FREE(MeshUVHash);
  }
  // Reset so that a second call, or the next Init_Mesh_Hash_Tables, finds nothing to free.
  MeshVertexHash = MeshNormalHash = nullptr;
  MeshUVHash = nullptr;
  destroy_exact_points(MeshVertexExact);
  destroy_exact_points(MeshNormalExact);
  MeshVertexExact = MeshNormalExact = nullptr;
}

SceneObject* Parse_Mesh_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Mesh* mesh = Create_Mesh();

  WorkList<SnglVector> vertices, normals;
  WorkList<UV_Vector> uvs;
  WorkList<MeshTriangle> triangles;
  WorkList<Texture*> textures;
  init_list(vertices, 256);
  init_list(normals, 256);
  init_list(uvs, 256);
  init_list(triangles, 256);
  init_list(textures, 16);
  Init_Mesh_Hash_Tables();

  // Declared outside the loop on purpose of reuse: a triangle without uv_vectors takes the pairs
  // of the triangle before it, or zeros if none has given them.
  UV_Vector uv[3] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  Vector inside{};
  bool all_textured = true;

  for (bool more = true; more;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    switch (id) {
      case TRIANGLE_TOKEN:
      case SMOOTH_TRIANGLE_TOKEN: {
        const bool smooth = id == SMOOTH_TRIANGLE_TOKEN;
        Expect_Open_Brace();
        Vector p[3], n[3];
        for (int c = 0; c < 3; c++) {
          Parse_Vector(p[c]);
          Skip_Optional_Comma();
          if (smooth) {
            Parse_Vector(n[c]);
            Skip_Optional_Comma();
          }
        }
        parse_mesh_uv_vectors(uv);
        Texture *t2, *t3;
        Texture* t1 = parse_mesh_textures(&t2, &t3);
        Expect_Close_Brace();

        // This leaves the switch, not the loop, so reading goes on with the next item. It happens
        // before the lookups, so a dropped triangle adds nothing to the lists.
        if (Degenerate_Triangle(p[0], p[1], p[2])) break;
        if (smooth) {
          bool zero = false;
          for (Vector& v : n) {
            const double len = VLength(v);
            if (len == 0.0) zero = true;
            else VScaleEq(v, 1.0 / len);
          }
          // A corner normal of zero length has no direction to interpolate, so the whole triangle
          // is dropped.
          if (zero) break;
        }

        make_room(triangles, "Too many triangles in triangle mesh.\n");
        // The pointer stays valid for the rest of this case because the lookups below grow only
        // the other lists.
        MeshTriangle* tri = &triangles.items[triangles.count++];
        Init_Mesh_Triangle(tri);
        for (int c = 0; c < 3; c++) tri->Vertex[c] = Mesh_Find_Vertex(vertices, p[c]);
        for (int c = 0; c < 3; c++) tri->UV_Index[c] = Mesh_Find_UV(uvs, uv[c]);
        tri->Texture_Index = Mesh_Find_Texture(textures, t1);
        if (t2 != nullptr || t3 != nullptr) {
          tri->Texture_Index2 = Mesh_Find_Texture(textures, t2);
          tri->Texture_Index3 = Mesh_Find_Texture(textures, t3);
          tri->Triangle_Flags |= MESH_VERTEX_TEXTURES_FLAG;
        }
        // The corners as stored, so that plane and edges agree exactly.
        Vector q[3];
        // Lookup may have returned an earlier point within the tolerance, and storing narrowed the
        // values to float, so the corners can differ from those just read.
        for (int c = 0; c < 3; c++) q[c] = stored_point(vertices.items[tri->Vertex[c]]);
        Vector flat;
        // If the second and third normals both match the first, interpolation would change
        // nothing; the triangle is then treated as flat and its corner normals are not stored.
        const bool interpolate = smooth && (normals_differ(n[0], n[1]) || normals_differ(n[0], n[2]));
        if (interpolate)
          for (int c = 0; c < 3; c++) tri->Vertex_Normal[c] = Mesh_Find_Normal(normals, n[c]);
        if (!Compute_Mesh_Triangle(tri, interpolate ? 1 : 0, q[0], q[1], q[2], flat)) {
          // Corners that merged into one line leave nothing to hit.
          triangles.count--;
          break;
        }
        tri->Normal_Index = Mesh_Find_Normal(normals, flat);
        // Reached only for triangles that are kept, so a dropped one without a texture does not
        // affect the result.
        if (tri->Texture_Index == -1) all_textured = false;
        break;
      }
      case INSIDE_VECTOR_TOKEN:
        Check_Unofficial_Version(30);
        Parse_Vector(inside);
        break;
      case SMOOTH_COLOR_TRIANGLE_TOKEN:
        Fatal_Error("smooth_color_triangle discontinued.  Use texture_list with three textures instead.\n");
      default:
        Unget_Token();
        more = false;
        break;
    }
  }

  if (triangles.count == 0) Fatal_Error("No triangles in triangle mesh.\n");
  // The triangles now carry the positions they need, so the tables have done their work.
  Free_Mesh_Hash_Tables();
  MeshData* data = create_mesh_data();
  mesh->Data = data;
  set_inside_direction(mesh, inside);

  data->Vertex_Count = vertices.count;
  data->Normal_Count = normals.count;
  data->UV_Count = uvs.count;
  data->Triangle_Count = triangles.count;
  data->Vertices = final_copy(vertices);
  data->Normals = final_copy(normals);
  data->UV_Coords = final_copy(uvs);
  data->Triangles = final_copy(triangles);
  if (textures.count > 0) {
    mesh->Flags |= MULTITEXTURE_FLAG;
    mesh->Texture_Count = textures.count;
    mesh->Texture_List = MEM_NEW_ARRAY(Texture*, static_cast<size_t>(textures.count), "triangle mesh data");
    for (int i = 0; i < textures.count; i++) {
      // The mesh gets its own copy and the working share is released after it is made.
      // Post_Textures then runs on the copy, not on the texture the identifier holds.
      mesh->Texture_List[i] = Copy_Textures(textures.items[i]);
      Destroy_Textures(textures.items[i]);
      Post_Textures(mesh->Texture_List[i]);
    }
    // A single triangle without a texture of its own keeps this flag off, even if the others have
    // one.
    if (all_textured) mesh->Type |= TEXTURED_OBJECT;
  }
  MEM_FREE(textures.items);

  Compute_Mesh_BBox(mesh);
  Parse_Object_Modifiers(mesh);
  Build_Mesh_BBox_Tree(mesh);
  return mesh;
}

SceneObject* Parse_Mesh2_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Mesh* mesh = Create_Mesh();
  MeshData* data = create_mesh_data();
  mesh->Data = data;

  // Counts are kept apart from the data until the sections end, because a repeated section
  // replaces both the array and its count.
  int vertex_count = 0, normal_count = 0, uv_count = 0;
  // Held outside the data since the block is enlarged later to take the face normals.
  SnglVector* normal_list = nullptr;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case VERTEX_VECTORS_TOKEN:
        if (data->Vertices != nullptr) MEM_FREE(data->Vertices);
        data->Vertices = parse_vector_section(&vertex_count, false, true);
        break;
      case NORMAL_VECTORS_TOKEN:
        if (normal_list != nullptr) MEM_FREE(normal_list);
        normal_list = parse_vector_section(&normal_count, true, false);
        break;
      case UV_VECTORS_TOKEN: {
        if (data->UV_Coords != nullptr) MEM_FREE(data->UV_Coords);
        data->UV_Coords = nullptr;
        Expect_Open_Brace();
        const int n = parse_count();
        uv_count = n > 0 ? n : 0;
        if (n > 0) {
          data->UV_Coords = MEM_NEW_ARRAY(UV_Vector, static_cast<size_t>(n), "triangle mesh data");
          for (int i = 0; i < n; i++) {
            Parse_UV_Vector(data->UV_Coords[i]);
            Skip_Optional_Comma();
          }
        }
        Expect_Close_Brace();
        break;
      }
      case TEXTURE_LIST_TOKEN: {
        if (mesh->Texture_List != nullptr) {
          for (int i = 0; i < mesh->Texture_Count; i++) Destroy_Textures(mesh->Texture_List[i]);
          MEM_FREE(mesh->Texture_List);
          mesh->Texture_List = nullptr;
        }
        mesh->Texture_Count = 0;
        Expect_Open_Brace();
        const int n = parse_count();
        if (n > 0) {
          mesh->Texture_List = MEM_NEW_ARRAY(Texture*, static_cast<size_t>(n), "triangle mesh data");
          for (int i = 0; i < n; i++) {
            Get_Token();
            if (CurrentToken.Token_Id != TEXTURE_TOKEN) Expected_Token_Error(TEXTURE_TOKEN);
            Expect_Open_Brace();
            mesh->Texture_List[i] = Parse_Texture_Body();
            // Raised one at a time so that the count covers only entries already filled.
            mesh->Texture_Count = i + 1;
            Expect_Close_Brace();
            Post_Textures(mesh->Texture_List[i]);
          }
        }
        Expect_Close_Brace();
        more = false;  // only the faces may follow
        break;
      }
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  if (vertex_count == 0) Fatal_Error("Vertex vectors not found in mesh2\n");
  if (uv_count == 0) {
    // One pair is provided so that uv index 0 is valid for the faces.
    data->UV_Coords = MEM_NEW_ARRAY(UV_Vector, 1, "triangle mesh data");
    uv_count = 1;
  }
  data->Vertex_Count = vertex_count;
  data->UV_Count = uv_count;

  Get_Token();
  if (CurrentToken.Token_Id != FACE_INDICES_TOKEN) Expected_Token_Error(FACE_INDICES_TOKEN);
  Expect_Open_Brace();
  const int faces = parse_count();
  if (faces < 1) Fatal_Error("No triangles in triangle mesh.");
  data->Triangles = MEM_NEW_ARRAY(MeshTriangle, static_cast<size_t>(faces), "triangle mesh data");
  data->Triangle_Count = faces;
  for (int i = 0; i < faces; i++) {
    MeshTriangle* tri = &data->Triangles[i];
    Init_Mesh_Triangle(tri);
    parse_index_triple(tri->Vertex, vertex_count, "Mesh face index out of range.");
    // A face may be followed by up to three texture indices. One index textures the whole face; a
    // second or third marks it as having a texture per corner.
    int32_t* texture_slots[3] = {&tri->Texture_Index, &tri->Texture_Index2, &tri->Texture_Index3};
    for (int k = 0; k < 3; k++) {
      Get_Token();
      const bool is_index = starts_float();
      Unget_Token();
      // The next token is not a number, so it is left for the next face or the closing brace, and
      // the remaining slots keep what Init_Mesh_Triangle set.
      if (!is_index) break;
      const double v = Parse_Float();
      Skip_Optional_Comma();
      if (!index_in_range(v, mesh->Texture_Count, texture_slots[k])) Fatal_Error("Texture index out of range in mesh2.");
      if (k > 0) tri->Triangle_Flags |= MESH_VERTEX_TEXTURES_FLAG;
    }
  }
  Expect_Close_Brace();

  bool have_normal_indices = false, have_uv_indices = false;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case NORMAL_INDICES_TOKEN: {
        if (have_normal_indices) Fatal_Error("Only one normal_indices section is allowed in mesh2\n");
        have_normal_indices = true;
        Expect_Open_Brace();
        const int n = parse_count();
        // Fewer is allowed: with 12 faces and 8 triples, the first 8 faces get corner normals and
        // the last 4 stay without, to be treated as flat below.
        if (n > faces) Fatal_Error("Number of normal indices cannot be more than the number of faces.");
        for (int i = 0; i < n; i++)
          parse_index_triple(data->Triangles[i].Vertex_Normal, normal_count, "Mesh normal index out of range.");
        Expect_Close_Brace();
        break;
      }
      case UV_INDICES_TOKEN: {
        if (have_uv_indices) Fatal_Error("Only one uv_indices section is allowed in mesh2\n");
        have_uv_indices = true;
        Expect_Open_Brace();
        const int n = parse_count();
        // Unlike normals, uv indices have no fallback for single faces, so a partial section is
        // refused.
        if (n != faces) Fatal_Error("Number of uv indices must equal number of faces.");
        for (int i = 0; i < n; i++)
          parse_index_triple(data->Triangles[i].UV_Index, uv_count, "Mesh UV index out of range.");
        Expect_Close_Brace();
        break;
      }
      default:
        Unget_Token();
        more = false;
        break;
    }
  }

  Vector inside{};
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id != INSIDE_VECTOR_TOKEN) {
      Unget_Token();
      break;
    }
    Parse_Vector(inside);
  }

  if (!have_uv_indices) {
    // Equal counts mean one pair per vertex, so face (0, 3, 7) uses pairs 0, 3 and 7. A single
    // pair serves every corner. With other counts the pairing cannot be worked out.
    if (uv_count == vertex_count) {
      for (int i = 0; i < faces; i++) std::memcpy(data->Triangles[i].UV_Index, data->Triangles[i].Vertex, sizeof(int32_t[3]));
    } else if (uv_count == 1) {
      for (int i = 0; i < faces; i++)
        for (int32_t& index : data->Triangles[i].UV_Index) index = 0;
    } else {
      Fatal_Error("Missing uv_indicies section in mesh2.");
    }
  }
  if (!have_normal_indices) {
    // The same rule as for uv pairs. The vertex count is at least 1 here, so having no normals
    // matches neither branch and leaves the faces flat.
    if (normal_count == vertex_count) {
      for (int i = 0; i < faces; i++)
        std::memcpy(data->Triangles[i].Vertex_Normal, data->Triangles[i].Vertex, sizeof(int32_t[3]));
    } else if (normal_count > 0) {
      Fatal_Error("Missing normal_indicies section in mesh2.");
    }
  }

  // One flat normal per face after the given normals.
  const int64_t total_normals = static_cast<int64_t>(normal_count) + faces;
  // The sum is taken in 64 bits so that two large counts cannot overflow before this test.
  if (total_normals > MAX_LIST_CAPACITY) Fatal_Error("Too many normals/vertices in mesh.\n");
  data->Normals = static_cast<SnglVector*>(
      MEM_REALLOC(normal_list, sizeof(SnglVector) * static_cast<size_t>(total_normals), "triangle mesh data"));
  // With 8 given normals and 12 faces there are 20 entries: 0 to 7 as given, 8 to 19 one per face.
  // The positions already read by normal_indices stay correct because the new ones come after.
  data->Normal_Count = static_cast<int32_t>(total_normals);
  for (int i = 0; i < faces; i++) {
    MeshTriangle* tri = &data->Triangles[i];
    tri->Triangle_Flags &= ~MESH_SMOOTH_FLAG;
    Vector p[3];
    for (int c = 0; c < 3; c++) p[c] = stored_point(data->Vertices[tri->Vertex[c]]);
    bool interpolate = false;
    // A negative first index marks a face that received no corner normals.
    if (tri->Vertex_Normal[0] >= 0) {
      const Vector n1 = stored_point(data->Normals[tri->Vertex_Normal[0]]);
      const Vector n2 = stored_point(data->Normals[tri->Vertex_Normal[1]]);
      const Vector n3 = stored_point(data->Normals[tri->Vertex_Normal[2]]);
      interpolate = normals_differ(n1, n2) || normals_differ(n1, n3);
    }
    Vector flat;
    // A degenerate face keeps its zero normal and is never hit.
    if (!Compute_Mesh_Triangle(tri, interpolate ? 1 : 0, p[0], p[1], p[2], flat)) Make_Vector(flat, 0, 0, 0);
    // Found by position alone, with no merging, so faces in the same plane still have separate
    // entries.
    const int index = normal_count + i;
    for (int a = 0; a < 3; a++) data->Normals[index][a] = static_cast<float>(flat[a]);
    tri->Normal_Index = index;
  }

  set_inside_direction(mesh, inside);
  if (mesh->Texture_Count != 0) mesh->Flags |= MULTITEXTURE_FLAG;
  Compute_Mesh_BBox(mesh);
  Parse_Object_Modifiers(mesh);
  Build_Mesh_BBox_Tree(mesh);
  return mesh;
}
