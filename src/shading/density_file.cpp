/*
 * Loads a voxel grid into memory and samples it at points of the unit cube, either by picking one
 * voxel or by blending eight. Each record holds its own interpolation setting but points to
 * counted data that its copies share, so naming or reading a file through one record changes what
 * the copies sample. The name must be set before reading, and sampling gives 0 while no planes are
 * loaded.
 */
#include "shading/density_file.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "core/messages.h"
#include "core/paths.h"
#include "shading/pattern.h"

namespace {

// Maps a byte to 0..1: 51 becomes 0.2 and 255 becomes 1.
constexpr double VOXEL_SCALE = 1.0 / 255.0;

// Walks the planes by the stored sizes, so it must run before those are changed. Null planes and
// rows are skipped.
void free_voxels(DensityData* data) {
  if (data->planes != nullptr) {
    for (int z = 0; z < data->size_z; z++) {
      if (data->planes[z] == nullptr) continue;
      for (int y = 0; y < data->size_y; y++)
        if (data->planes[z][y] != nullptr) MEM_FREE(data->planes[z][y]);
      MEM_FREE(data->planes[z]);
    }
    MEM_FREE(data->planes);
  }
  data->planes = nullptr;
}

// Gives 0..65535, or -1 when the file ends first; the bytes 1 and 0 make 256. The two reads are
// separate statements because the high byte must be taken first.
int read_size(FILE* f) {
  const int high = std::fgetc(f);
  const int low = std::fgetc(f);
  if (high == EOF || low == EOF) return -1;
  return (high << 8) | low;
}

// A file that stops early cannot give the grid it promised.
[[noreturn]] void read_error(FILE* f) {
  std::fclose(f);
  Fatal_Error("Error reading density_file\n");
}

// Takes the indices in x, y, z order although the storage is indexed by plane, row, then byte.
// There is no range check, so callers must pass indices inside the grid.
double voxel(const DensityData* d, int i, int j, int k) { return d->planes[k][j][i]; }

}  // namespace

DensityFile* Create_Density_File() {
  DensityFile* file = MEM_NEW(DensityFile, "density file");
  file->interpolation = 0;
  file->data = MEM_NEW(DensityData, "density file data");
  file->data->users = 1;
  return file;
}

DensityFile* Copy_Density_File(const DensityFile* file) {
  if (file == nullptr) return nullptr;
  DensityFile* copy = MEM_NEW(DensityFile, "density file");
  copy->interpolation = file->interpolation;
  copy->data = file->data;
  // The copy counts as a user of its own and needs its own Destroy_Density_File.
  if (copy->data != nullptr) copy->data->users++;
  return copy;
}

void Destroy_Density_File(DensityFile* file) {
  if (file == nullptr) return;
  DensityData* data = file->data;
  // With two users the first call leaves the count at 1 and the voxels in place; the second frees
  // the name, the voxels and the data.
  if (data != nullptr && --data->users <= 0) {
    if (data->file_name != nullptr) MEM_FREE(data->file_name);
    free_voxels(data);
    MEM_FREE(data);
  }
  MEM_FREE(file);
}

void Set_Density_File_Name(DensityFile* file, const char* name) {
  if (file == nullptr || file->data == nullptr) return;
  if (file->data->file_name != nullptr) MEM_FREE(file->data->file_name);
  // Voxels already loaded stay in use until the next read.
  file->data->file_name = Mem_Strdup(name);
}

void Read_Density_File(DensityFile* file) {
  if (file == nullptr || file->data == nullptr || file->data->file_name == nullptr) return;
  DensityData* data = file->data;
  FILE* f = Locate_File(data->file_name, "rb", ".df3", ".DF3", nullptr, 0);
  if (f == nullptr) Fatal_Error("Cannot read media density file.\n");
  // The old grid goes while its sizes are still stored; only then are they reset.
  free_voxels(data);
  data->size_x = data->size_y = data->size_z = 0;
  // The header order is x, y, z, and each call moves the file on by two bytes, so these lines
  // cannot be swapped.
  const int sx = read_size(f);
  const int sy = read_size(f);
  const int sz = read_size(f);
  // An empty grid holds nothing to sample: it is as broken as a short header.
  if (sx <= 0 || sy <= 0 || sz <= 0) read_error(f);
  data->planes = MEM_NEW_ARRAY(uint8_t**, static_cast<size_t>(sz), "media density file data");
  data->size_x = sx;
  data->size_y = sy;
  data->size_z = sz;
  for (int z = 0; z < sz; z++) {
    data->planes[z] = MEM_NEW_ARRAY(uint8_t*, static_cast<size_t>(sy), "media density file data");
    for (int y = 0; y < sy; y++) {
      data->planes[z][y] = MEM_NEW_ARRAY(uint8_t, static_cast<size_t>(sx), "media density file data");
      // Rows are stored in file order, so one read fills a whole x row; a short row ends the load
      // with a fatal error.
      if (std::fread(data->planes[z][y], 1, static_cast<size_t>(sx), f) != static_cast<size_t>(sx)) read_error(f);
    }
  }
  std::fclose(f);
}

double Density_File_Value(const DensityFile* file, const Vector& point) {
  if (file == nullptr || file->data == nullptr || file->data->planes == nullptr) return 0.0;
  const DensityData* d = file->data;
  const double x = point[X], y = point[Y], z = point[Z];
  // The negated tests also refuse what is not a number.
  if (!(x >= 0.0 && x < 1.0 && y >= 0.0 && y < 1.0 && z >= 0.0 && z < 1.0)) return 0.0;
  if (file->interpolation == 0) {
    // Voxel i covers an equal share of the axis: with 4 voxels, x = 0.6 gives 2.4 and so voxel 2.
    const int i = static_cast<int>(x * d->size_x);
    const int j = static_cast<int>(y * d->size_y);
    const int k = static_cast<int>(z * d->size_z);
    if (i < 0 || i >= d->size_x || j < 0 || j >= d->size_y || k < 0 || k >= d->size_z) return 0.0;
    return voxel(d, i, j, k) * VOXEL_SCALE;
  }
  if (file->interpolation != 1) return 0.0;
  // Scaling by size - 1 puts the first voxel at 0 and the last at 1. With 5 voxels, x = 0.6 gives
  // 2.4: voxel 2 weighs 0.6 and voxel 3 weighs 0.4.
  const double gx = x * (d->size_x - 1), gy = y * (d->size_y - 1), gz = z * (d->size_z - 1);
  const int i = static_cast<int>(std::floor(gx)), j = static_cast<int>(std::floor(gy)),
            k = static_cast<int>(std::floor(gz));
  const double fx = gx - i, fy = gy - j, fz = gz - k;
  // Along an axis of one voxel the upper neighbour is the same voxel.
  const int i1 = i + 1 < d->size_x ? i + 1 : i;
  const int j1 = j + 1 < d->size_y ? j + 1 : j;
  const int k1 = k + 1 < d->size_z ? k + 1 : k;
  // Blends along x first, then y, then z. The digits in the names tell the lower (0) or upper (1)
  // neighbour in y and then z.
  const double c00 = voxel(d, i, j, k) * (1 - fx) + voxel(d, i1, j, k) * fx;
  const double c10 = voxel(d, i, j1, k) * (1 - fx) + voxel(d, i1, j1, k) * fx;
  const double c01 = voxel(d, i, j, k1) * (1 - fx) + voxel(d, i1, j, k1) * fx;
  const double c11 = voxel(d, i, j1, k1) * (1 - fx) + voxel(d, i1, j1, k1) * fx;
  const double c0 = c00 * (1 - fy) + c10 * fy;
  const double c1 = c01 * (1 - fy) + c11 * fy;
  // The blend runs on raw byte values, so one scaling at the end brings it to 0..1.
  return (c0 * (1 - fz) + c1 * fz) * VOXEL_SCALE;
}

double density_file_pattern(const Vector& point, const TPATTERN* tpat) {
  return Density_File_Value(tpat->Vals.Density_File, point);
}
