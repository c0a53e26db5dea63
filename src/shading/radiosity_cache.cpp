/*
 * Keeps the light samples in an octree keyed by position and carries them between renders in text
 * cache files. Octree_Sample_Node_Id picks the cell that fits a sample's reach, Octree_Insert
 * builds the path to it, and Octree_Visit_Near finds the sample again by walking down the cells
 * that cover a point. Radiosity_Start_Frame sets the error bound, loads old samples and opens the
 * frame's file; Radiosity_End_Frame closes that file, saves on request and frees the tree, which
 * owns its samples.
 */
#include "shading/radiosity_cache.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/camera.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "shading/radiosity.h"

OctreeNode* RadiosityOctreeRoot = nullptr;
double RadiosityFrameErrorBound = 1.8;
int RadiosityPretraceDone = 0;
FILE* RadiosityCacheFile = nullptr;
long RadiosityGatherCount = 0;
long RadiosityReuseCount = 0;
Colour RadiosityLevel1Sum = {};
long RadiosityLevel1Count = 0;

namespace {

// Keeps the coordinates of any scene non-negative in cell units.
constexpr double OFFSET = 1e7;

// The name of the frame's own cache file while the frame runs; empty otherwise.
char Cache_File_Name[FILE_NAME_LENGTH] = {};

bool radiosity_in_use() {
  return (Options.OptionFlags & OPT_RADIOSITY) && Options.Radiosity.Radiosity_Block_Given;
}

uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float bits_float(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Floor division by two, so negative coordinates get the cell that holds them.
int half_down(int a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); }

OctreeNode* new_node(const OctreeId& id) {
  auto* node = static_cast<OctreeNode*>(MEM_CALLOC(1, sizeof(OctreeNode), "octree node"));
  node->Id = id;
  return node;
}

// The low bit of each coordinate tells which half of the parent the cell is in: cell (7, 4, 2) is
// child 4.
int child_index(const OctreeId& id) { return ((id.x & 1) << 2) | ((id.y & 1) << 1) | (id.z & 1); }

void raise_to(OctreeId& id, int size) {
  while (id.Size < size) octree_parent_id(id);
}

void grow_root(OctreeNode** root) {
  OctreeId id = (*root)->Id;
  octree_parent_id(id);
  OctreeNode* top = new_node(id);
  top->Kids[child_index((*root)->Id)] = *root;
  *root = top;
}

void free_node(OctreeNode* node) {
  if (node == nullptr) return;
  for (OctreeNode* kid : node->Kids) free_node(kid);
  for (OctreeBlock* b = node->Values; b != nullptr;) {
    OctreeBlock* next = b->next;
    MEM_FREE(b);
    b = next;
  }
  MEM_FREE(node);
}

// A unit vector component as a byte 0..254, and back.
unsigned long pack_component(double v) { return static_cast<unsigned long>((v + 1.0) * 127.0 + 0.499999); }

// Undoes pack_component on three bytes: 7f7ffe is (0, 0, 1). An unreadable word or a zero vector
// also gives +z, so the result has length 1 in every case.
void unpack_word(const char* word, Vector& v) {
  unsigned long a = 127, b = 127, c = 254;
  if (std::sscanf(word, "%02lx%02lx%02lx", &a, &b, &c) != 3) {
    Make_Vector(v, 0, 0, 1);
    return;
  }
  Make_Vector(v, a / 127.0 - 1.0, b / 127.0 - 1.0, c / 127.0 - 1.0);
  const double l = VLength(v);
  if (l > 0.0) VScaleEq(v, 1.0 / l);
  else Make_Vector(v, 0, 0, 1);
}

// The output file's name with ".rca" for its extension.  A name that does not fit is refused:
// cut, it would name (and remove) another file.
void cache_base_name(char* name, size_t size) {
  const OptionsRecord& o = Options;
  const bool to_stdout = std::strcmp(o.Output_File_Name, "-") == 0;
  std::string base = (!to_stdout && o.Full_Output_Path[0] != '\0') ? o.Full_Output_Path : o.Scene_Name;
  // The dot counts only after the last separator: out.d/img becomes out.d/img.rca, not out.rca.
  const size_t dot = base.rfind('.');
  const size_t separator = base.find_last_of("/\\");
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) base.resize(dot);
  base += ".rca";
  if (!Copy_Text(name, size, base.c_str()))
    Fatal_Error("The radiosity cache file name is too long: %zu characters, at most %zu.\n", base.size(), size - 1);
}

// Returns -1 for a file that cannot be opened, which Radiosity_Start_Frame does not count as a
// failure, 0 for a failed read and 1 for success.
int read_cache_file(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return -1;
  const int ok = Read_Radiosity_Cache(f);
  std::fclose(f);
  return ok;
}

}  // namespace

// Size is a float's biased exponent: 127 means an edge of 1, 130 an edge of 8.
double octree_cell_edge(int size) { return std::ldexp(1.0, size - 127); }

void octree_parent_id(OctreeId& id) {
  id.Size++;
  id.x = half_down(id.x);
  id.y = half_down(id.y);
  id.z = half_down(id.z);
}

// Tests the cell widened by half an edge on each side, so neighbours overlap: an edge of 4 with
// its lower corner at 0 covers -2 up to but not including 6. A child's widened range lies inside
// its parent's, so a walk can skip everything below a cell that does not cover the point.
bool octree_node_covers(const Vector& p, const OctreeId& id) {
  const double s = octree_cell_edge(id.Size);
  const int c[3] = {id.x, id.y, id.z};
  for (int a = 0; a < 3; a++) {
    const double lower = c[a] * s - OFFSET;
    if (!(lower - 0.5 * s <= p[a] && p[a] < lower + 1.5 * s)) return false;
  }
  return true;
}

// Must hold before Octree_Sample_Node_Id is called: with nothing below -OFFSET all cell numbers
// are non-negative, and their parents meet in a common cell 0. The negated tests also refuse NaN.
bool Octree_Can_Hold(const Vector& point, double radius) {
  if (!(radius > 0.0) || !std::isfinite(radius)) return false;
  for (int a = 0; a < 3; a++)
    if (!(point[a] - radius >= -OFFSET) || !std::isfinite(point[a] + radius)) return false;
  return true;
}

// Finds a cell whose widened range covers the whole cube around the point. For a radius of 3 the
// extent is 6 and the search starts with an edge of 4. If the cube runs from 1 to 7 along an axis,
// counted from -OFFSET, cell 0 covers -2 to 6 and cell 1 covers 2 to 10, so neither fits; at edge
// 8 cell 0 covers -4 to 12 and does.
void Octree_Sample_Node_Id(const Vector& point, double radius, OctreeId& id) {
  Vector lo, hi;
  Make_Vector(lo, point[X] - radius, point[Y] - radius, point[Z] - radius);
  Make_Vector(hi, point[X] + radius, point[Y] + radius, point[Z] + radius);
  double extent = 0.0;
  for (int a = 0; a < 3; a++) extent = std::fmax(extent, hi[a] - lo[a]);
  // Clearing the mantissa bits leaves the largest power of two not above the extent.
  float t = bits_float(float_bits(static_cast<float>(extent)) & 0xFF800000u);
  if (!(t > 0.0f)) t = bits_float(0x00800000u);  // the smallest normal float
  double m = 0.0;
  for (int a = 0; a < 3; a++) m = std::fmax(m, std::fabs(lo[a]));
  // Cell numbers must fit an int, so the edge doubles until they are at most about 1e9; near the
  // origin this makes 1/64 the smallest edge.
  m += OFFSET;
  while (m / t > 1e9) t *= 2.0f;
  OctreeId base;
  base.x = static_cast<int>(std::floor((lo[X] + OFFSET) / t));
  base.y = static_cast<int>(std::floor((lo[Y] + OFFSET) / t));
  base.z = static_cast<int>(std::floor((lo[Z] + OFFSET) / t));
  base.Size = static_cast<int>((float_bits(t) >> 23) & 0xFF);
  for (;;) {
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++)
        for (int k = 0; k < 2; k++) {
          const OctreeId c{base.x + i, base.y + j, base.z + k, base.Size};
          if (octree_node_covers(lo, c) && octree_node_covers(hi, c)) {
            id = c;
            return;
          }
        }
    octree_parent_id(base);
  }
}

// Takes ownership of the block. The root first grows to the wanted size, then in step with up, the
// ancestor of id at the root's size, until both are the same cell; only then does a path down from
// the root lead to id. Missing nodes on that path are made on the way.
void Octree_Insert(OctreeNode** root, OctreeBlock* block, const OctreeId& id) {
  if (*root == nullptr) *root = new_node(id);
  while ((*root)->Id.Size < id.Size) grow_root(root);
  OctreeId up = id;
  raise_to(up, (*root)->Id.Size);
  while (up.x != (*root)->Id.x || up.y != (*root)->Id.y || up.z != (*root)->Id.z) {
    grow_root(root);
    octree_parent_id(up);
  }
  OctreeNode* node = *root;
  while (node->Id.Size > id.Size) {
    OctreeId step = id;
    raise_to(step, node->Id.Size - 1);
    OctreeNode*& kid = node->Kids[child_index(step)];
    if (kid == nullptr) kid = new_node(step);
    node = kid;
  }
  block->next = node->Values;
  node->Values = block;
}

// Kids that do not cover the point are skipped with all below them; the node passed in is not
// tested itself. A 0 from the visitor ends the whole walk.
int Octree_Visit_Near(OctreeNode* node, const Vector& point, int bounce_level, OctreeVisitor visit, void* data) {
  if (node == nullptr) return 1;
  for (OctreeNode* kid : node->Kids)
    if (kid != nullptr && octree_node_covers(point, kid->Id))
      if (!Octree_Visit_Near(kid, point, bounce_level, visit, data)) return 0;
  for (OctreeBlock* b = node->Values; b != nullptr; b = b->next)
    if (b->Bounce_Depth == bounce_level && !visit(b, data)) return 0;
  return 1;
}

int Octree_Visit_All(OctreeNode* node, OctreeVisitor visit, void* data) {
  if (node == nullptr) return 1;
  for (OctreeNode* kid : node->Kids)
    if (kid != nullptr && !Octree_Visit_All(kid, visit, data)) return 0;
  for (OctreeBlock* b = node->Values; b != nullptr; b = b->next)
    if (!visit(b, data)) return 0;
  return 1;
}

void Free_Octree(OctreeNode** root) {
  free_node(*root);
  *root = nullptr;
}

int Write_Cache_Sample(OctreeBlock* b, FILE* file) {
  // Deeper bounces are not written; returning 1 lets Octree_Visit_All go on to the next sample.
  if (b->Bounce_Depth != 1) return 1;
  // Read_Radiosity_Cache scans these fields in the same order, so the two must change together.
  // The gradients are left out, and a reloaded sample has zero ones.
  std::fprintf(file, "C%ld\t%g\t%g\t%g\t%02lx%02lx%02lx\t%.4f\t%.4f\t%.4f\t%g\t%g\t%02lx%02lx%02lx\n",
               static_cast<long>(b->Bounce_Depth), b->Point[X], b->Point[Y], b->Point[Z],
               pack_component(b->S_Normal[X]), pack_component(b->S_Normal[Y]), pack_component(b->S_Normal[Z]),
               b->Illuminance[0], b->Illuminance[1], b->Illuminance[2], b->Harmonic_Mean_Distance,
               b->Nearest_Distance, pack_component(b->To_Nearest_Surface[X]),
               pack_component(b->To_Nearest_Surface[Y]), pack_component(b->To_Nearest_Surface[Z]));
  return 1;
}

int Write_Radiosity_Cache(OctreeNode* root, FILE* file) {
  if (file == nullptr) {
    Warning(0, "bad radiosity cache file handle\n");
    return 0;
  }
  Octree_Visit_All(
      root, [](OctreeBlock* b, void* f) { return Write_Cache_Sample(b, static_cast<FILE*>(f)); }, file);
  return 1;
}

// Adds a file's samples to the tree, judging each line by its first letter: C for a sample, B for
// the brightness, P for a finished pretrace; other lines are ignored. Returns 0 for a null file or
// a line it cannot scan.
int Read_Radiosity_Cache(FILE* file) {
  if (file == nullptr) return 0;
  Make_ColourA(RadiosityLevel1Sum, 0, 0, 0, 0, 0);
  RadiosityLevel1Count = 0;
  char line[100];
  long line_number = 0;
  long values = 0;
  for (;;) {
    line_number++;
    const int got = std::fscanf(file, "%99[^\n]\n", line);
    if (got == EOF) break;
    if (got != 1) {
      Status_Info("\nError processing the radiosity cache file at line %ld", line_number);
      return 0;
    }
    if (line[0] == 'B') {
      double brightness;
      if (std::sscanf(line, "B%lf", &brightness) == 1 && std::isfinite(brightness))
        Options.Radiosity.Brightness = brightness;
    } else if (line[0] == 'C') {
      long level;
      double px, py, pz;
      char normal_word[100], nearest_word[100];
      float r, g, b, harmonic, nearest;
      if (std::sscanf(line, "C%ld %lf %lf %lf %99s %f %f %f %f %f %99s", &level, &px, &py, &pz, normal_word, &r,
                      &g, &b, &harmonic, &nearest, nearest_word) != 11)
        continue;
      // A sample no cell can hold (no size, or beyond any coordinate) is dropped.
      const bool finite = std::isfinite(px) && std::isfinite(py) && std::isfinite(pz) && std::isfinite(r) &&
                          std::isfinite(g) && std::isfinite(b) && std::isfinite(nearest);
      const double radius = harmonic * RadiosityFrameErrorBound;
      Vector point;
      Make_Vector(point, px, py, pz);
      if (!finite || !(harmonic > 0.0f) || level < 1 || level > 32767 || std::fabs(px) > 1e6 ||
          std::fabs(py) > 1e6 || std::fabs(pz) > 1e6 || !Octree_Can_Hold(point, radius))
        continue;
      auto* block = static_cast<OctreeBlock*>(MEM_CALLOC(1, sizeof(OctreeBlock), "octree node from file"));
      block->Bounce_Depth = static_cast<short>(level);
      block->Point = point;
      unpack_word(normal_word, block->S_Normal);
      unpack_word(nearest_word, block->To_Nearest_Surface);
      block->Illuminance[0] = r;
      block->Illuminance[1] = g;
      block->Illuminance[2] = b;
      block->Harmonic_Mean_Distance = harmonic;
      block->Nearest_Distance = nearest;
      OctreeId id;
      Octree_Sample_Node_Id(block->Point, radius, id);
      Octree_Insert(&RadiosityOctreeRoot, block, id);
      values++;
    } else if (line[0] == 'P') {
      RadiosityPretraceDone = 1;
    }
  }
  if (values == 0) Status_Info("\nUnable to read any values from the radiosity cache file.");
  else Status_Info("\nReloaded %ld values from radiosity cache file.", values);
  return 1;
}

int Radiosity_Start_Frame() {
  // The counters belong to this frame's statistics even when radiosity is off.
  RadiosityPretraceDone = 0;
  RadiosityGatherCount = 0;
  RadiosityReuseCount = 0;
  if (!radiosity_in_use()) return 1;
  OptionsRecord& o = Options;
  RadiositySettings& rs = o.Radiosity;
  if (rs.Distance_Maximum == 0.0 && Frame.camera != nullptr)
    rs.Distance_Maximum = 0.2 * VDist(Frame.camera->Location, Frame.camera->Look_At);

  if (RadiosityCacheFile != nullptr) std::fclose(RadiosityCacheFile);
  RadiosityCacheFile = nullptr;
  cache_base_name(Cache_File_Name, sizeof Cache_File_Name);
  // Set before any file is read, since Read_Radiosity_Cache derives each sample's reach from it.
  RadiosityFrameErrorBound = rs.Error_Bound;

  bool ok = true;
  bool read = false;
  if (rs.Load_File_Name[0] != '\0') {
    const int r = read_cache_file(rs.Load_File_Name);
    if (r == 0) ok = false;
    // Cleared so that the next frame does not load it again.
    rs.Load_File_Name[0] = '\0';
  }
  if (o.OptionFlags & OPT_CONTINUE_TRACE) {
    const int r = read_cache_file(Cache_File_Name);
    if (r == 0) ok = false;
    if (r == 1) read = true;
  } else {
    std::remove(Cache_File_Name);
  }
  // Appending keeps the samples just read for a continued render; otherwise the file starts empty.
  RadiosityCacheFile = std::fopen(Cache_File_Name, read ? "ab" : "wb");
  return ok && RadiosityCacheFile != nullptr ? 1 : 0;
}

int Radiosity_End_Frame() {
  if (RadiosityCacheFile != nullptr) std::fclose(RadiosityCacheFile);
  RadiosityCacheFile = nullptr;
  int ok = 1;
  if (Cache_File_Name[0] != '\0') {
    // A stopped render keeps its samples for a continued one.
    if (!Options.Terminated) std::remove(Cache_File_Name);
    Cache_File_Name[0] = '\0';
  }
  RadiositySettings& rs = Options.Radiosity;
  // The save walks the tree, so it comes before Free_Octree. A null f makes Write_Radiosity_Cache
  // warn and return 0.
  if (rs.Save_File_Name[0] != '\0' && radiosity_in_use()) {
    FILE* f = std::fopen(rs.Save_File_Name, "wb");
    ok = Write_Radiosity_Cache(RadiosityOctreeRoot, f);
    if (f != nullptr) std::fclose(f);
    rs.Save_File_Name[0] = '\0';
  }
  Free_Octree(&RadiosityOctreeRoot);
  return ok;
}
