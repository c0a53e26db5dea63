/*
 * Loads sample grids for i_dat3d from a file or an array and keeps the libraries in one linked
 * list. A library is created, initialised with its name, given parameters and a source, loaded,
 * and finally freed by Destroy_All_Isosurface_Libraries. The name picks the load and unload
 * routines from a table. A loaded grid is one block of floats: the x, y and z sizes in samples[0]
 * to samples[2], then the data from samples[3] on.
 */
#include "functions/isosurface_library.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/user_abort.h"

IsosurfaceLibrary* IsosurfaceLibraryList = nullptr;

namespace {

// A null init or exit means that the kind has nothing to load or release; its name is still
// accepted.
struct LibraryKind {
  char name[32];
  int (*init)(IsosurfaceLibrary*);
  int (*exit)(IsosurfaceLibrary*);
};

int load_i_dat3d(IsosurfaceLibrary* library);
int unload_i_dat3d(IsosurfaceLibrary* library);

constexpr LibraryKind LibraryKinds[] = {
    {"i_dat3d", load_i_dat3d, unload_i_dat3d},
    {"i_algbr", nullptr, nullptr},
    {"i_nfunc", nullptr, nullptr},
};

// Gives null for an unknown or null name, which is fatal when loading but passed over when
// unloading.
const LibraryKind* find_kind(const char* name) {
  for (const LibraryKind& kind : LibraryKinds)
    if (name != nullptr && std::strcmp(kind.name, name) == 0) return &kind;
  return nullptr;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The loader shares the tokenizer's progress: every 10000 samples the abort tests run and a
// dot goes to the status output.
void count_samples(int64_t count) {
  TokenCount += static_cast<int>(count);
  while (TokenCount >= 10000) {
    TokenCount -= 10000;
    Win_Test_Abort(0);
    Check_User_Abort(0);
    Status_Info(".");
    if (++ProgressDotColumn > 78) {
      ProgressDotColumn = 0;
      Status_Info("\n");
    }
  }
}

// A grid size parameter, truncated; negative, non-finite and oversized values are refused
// before any conversion so that no hostile value reaches an integer cast.
int64_t size_parameter(double value) {
  // The negated comparison also refuses NaN, for which value > -1.0 is false. A value of -0.5
  // passes and truncates to 0.
  if (!(value > -1.0)) Fatal_Error("i_dat3d sample sizes must not be negative.");
  // Sizes are kept as floats beside the samples: stay where a float holds every integer.
  if (!(value < static_cast<double>(int64_t(1) << 24) + 1.0))
    Fatal_Error("i_dat3d sample size is too large (at most %lld samples).", static_cast<long long>(MAX_LIBRARY_SAMPLES));
  return static_cast<int64_t>(value);
}

int64_t checked_product(int64_t a, int64_t b, int64_t c) {
  // Each factor is at most MAX_LIBRARY_SAMPLES, so check step by step to avoid overflow.
  int64_t n = a * b;
  // Keeps the second multiplication small while staying above the limit. This needs c to be at
  // least 1, as a zero would bring the product back to 0; callers turn zero sizes into 1 first.
  if (n > MAX_LIBRARY_SAMPLES) n = MAX_LIBRARY_SAMPLES + 1;
  n *= c;
  if (n > MAX_LIBRARY_SAMPLES)
    Fatal_Error("i_dat3d sample size is too large (at most %lld samples).", static_cast<long long>(MAX_LIBRARY_SAMPLES));
  return n;
}

float* allocate_samples(IsosurfaceLibrary* library, int64_t n) {
  // The three extra floats are for the grid sizes. The block is attached to the library at once,
  // so a load that stops half way leaves it where Unload_Isosurface_Library finds it.
  library->samples = static_cast<float*>(MEM_ALLOC(static_cast<size_t>(n + 3) * sizeof(float), "Lib"));
  return library->samples;
}

void load_from_array(IsosurfaceLibrary* library, int64_t n) {
  const LibraryArray* array = library->array;
  if (array == nullptr || !array->numeric) Fatal_Error("Array data for i_dat3d is not numerical");
  float* samples = allocate_samples(library, n);
  if (array->count < n) Fatal_Error("Array is smaller than i_dat3d sample dimensions");
  for (int64_t i = 0; i < n; i++) {
    const void* element = array->elements[i];
    if (element == nullptr) Fatal_Error("Attempt to access uninitialized array element");
    samples[3 + i] = static_cast<float>(*static_cast<const double*>(element));
    count_samples(1);
  }
}

// One sample in the file's encoding; false at the end of the data.
bool read_sample(std::FILE* f, int format, float* value) {
  // *value is written only on success, so the caller keeps the last good sample when the data
  // ends. Binary samples of several bytes come low byte first: FE FF in format 2 is 0xFFFE, or -2.
  // A byte of 51 gives 51 in format 1 and 0.2 in formats 5 and 6.
  unsigned char b[4];
  switch (format) {
    case 0: {
      float v;
      if (std::fscanf(f, "%f", &v) != 1) return false;
      *value = v;
      return true;
    }
    case 1: case 5: case 6: {
      const int c = std::fgetc(f);
      if (c == EOF) return false;
      *value = format == 1 ? static_cast<float>(c) : static_cast<float>(c / 255.0);
      return true;
    }
    case 2:
      if (std::fread(b, 1, 2, f) != 2) return false;
      *value = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8))));
      return true;
    case 3: case 4: {
      if (std::fread(b, 1, 4, f) != 4) return false;
      const uint32_t bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
      if (format == 3) {
        *value = static_cast<float>(static_cast<int32_t>(bits));
      } else {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        *value = v;
      }
      return true;
    }
    default:
      return false;
  }
}

void load_from_file(IsosurfaceLibrary* library, int64_t n, int64_t nx, int64_t ny, int64_t nz, int format) {
  if (format < 0 || format > 6) Fatal_Error("i_dat3d file format %d is unknown (0 to 6).", format);
  File f(Locate_File(library->file_name, "rb", "", "", nullptr, 0));
  if (!f) Fatal_Error("Error opening file '%s' Can not initialise i_dat3d library!\n", library->file_name);
  if (format == 5 || format == 6) {
    unsigned char header[6];
    if (std::fread(header, 1, 6, f.get()) != 6)
      Fatal_Error("i_dat3d file '%s' is too short for its size header.", library->file_name);
    int64_t size[3];
    for (int a = 0; a < 3; a++) {
      // High byte first, unlike the samples of formats 2 to 4: 01 00 is 256.
      size[a] = (header[2 * a] << 8) | header[2 * a + 1];
      // A zero size is read as one sample along that axis, as with the parameters.
      if (size[a] == 0) size[a] = 1;
    }
    const int64_t header_n = checked_product(size[0], size[1], size[2]);
    // The header can enlarge the block but not shrink it. With parameters of 10 x 10 x 10 and a
    // header of 20 x 20 x 20, n goes from 1000 to 8000; format 6 then stores 20 as each size,
    // while format 5 keeps 10.
    if (header_n > n) n = header_n;
    if (format == 6) {
      nx = size[0];
      ny = size[1];
      nz = size[2];
    }
  }
  float* samples = allocate_samples(library, n);
  samples[0] = static_cast<float>(nx);
  samples[1] = static_cast<float>(ny);
  samples[2] = static_cast<float>(nz);
  float last = 0.0f;
  int64_t i = 0;
  // i outlives this loop so that the fill carries on where reading stopped: 5 values for a grid of
  // 8 leave samples 5 to 7 to fill.
  for (; i < n; i++) {
    if (!read_sample(f.get(), format, &last)) break;
    samples[3 + i] = last;
    count_samples(1);
  }
  // A short file: bytes read past the end as -1, numbers repeat the last value read.
  const float fill = format == 1 ? -1.0f : (format == 5 || format == 6) ? static_cast<float>(-1.0 / 255.0) : last;
  for (; i < n; i++) samples[3 + i] = fill;
}

int load_i_dat3d(IsosurfaceLibrary* library) {
  // No source at all: nothing to load, whatever the parameters.
  if (library->source_kind == LIBRARY_SOURCE_FILE && library->file_name == nullptr) return 0;
  if (library->parameter_count < 4 || library->parameters == nullptr)
    Fatal_Error("i_dat3d needs four parameters: the x, y and z sample counts and the format.");
  double* p = library->parameters;
  int64_t nx = size_parameter(p[0]), ny = size_parameter(p[1]), nz = size_parameter(p[2]);
  // Only keeps the cast to int defined. The range 0 to 6 is checked in load_from_file, so an array
  // source ignores the format.
  if (!(p[3] > -1.0e9 && p[3] < 1.0e9)) Fatal_Error("i_dat3d file format is unknown (0 to 6).");
  const int format = static_cast<int>(p[3]);
  if (nx * ny * nz == 0 || nx == 0 || ny == 0 || nz == 0) {
    Warning(0, "i_dat3d sample size (x_samples*y_samples*z_samples) is zero.");
    // A zero size counts as one sample and is written back to the parameters: 64, 0, 64 loads 64 x
    // 1 x 64 = 4096 samples.
    if (nx == 0) p[0] = 1, nx = 1;
    if (ny == 0) p[1] = 1, ny = 1;
    if (nz == 0) p[2] = 1, nz = 1;
  }
  const int64_t n = checked_product(nx, ny, nz);
  if (library->source_kind == LIBRARY_SOURCE_ARRAY) {
    load_from_array(library, n);
    library->samples[0] = static_cast<float>(nx);
    library->samples[1] = static_cast<float>(ny);
    library->samples[2] = static_cast<float>(nz);
    return 0;
  }
  load_from_file(library, n, nx, ny, nz, format);
  return 0;
}

int unload_i_dat3d(IsosurfaceLibrary* library) {
  if (library->samples != nullptr) MEM_FREE(library->samples);
  // Cleared so that Unload_Isosurface_Library does not free the block a second time.
  library->samples = nullptr;
  return 0;
}

}  // namespace

IsosurfaceLibrary* Create_Isosurface_Library() {
  auto* library = static_cast<IsosurfaceLibrary*>(MEM_ALLOC(sizeof(IsosurfaceLibrary), "library struct"));
  std::memset(library, 0, sizeof *library);
  library->next = IsosurfaceLibraryList;
  if (IsosurfaceLibraryList != nullptr) IsosurfaceLibraryList->previous = library;
  IsosurfaceLibraryList = library;
  return library;
}

// Frees only the old name and just clears the other pointers, so it must run before parameters, a
// file name or samples are attached.
void Init_Isosurface_Library(IsosurfaceLibrary* library, const char* name) {
  if (library->name != nullptr) MEM_FREE(library->name);
  library->name = Mem_Strdup(name);
  library->parameters = nullptr;
  library->parameter_count = 0;
  library->file_name = nullptr;
  library->array = nullptr;
  library->samples = nullptr;
  library->source_kind = LIBRARY_SOURCE_FILE;
}

void Load_Isosurface_Library(IsosurfaceLibrary* library) {
  const LibraryKind* kind = find_kind(library->name);
  if (kind == nullptr) Fatal_Error("library '%s' not build in.\n", library->name);
  if (kind->init != nullptr) {
    const int result = kind->init(library);
    if (result != 0) Fatal_Error("Error while initialising library %s\n", library->name);
  }
  // The array is only read while loading; it may be undefined afterwards.
  library->array = nullptr;
}

// Leaves the record in the list with its name and parameters, which
// Destroy_All_Isosurface_Libraries frees. Released pointers are cleared, so a second call frees
// nothing more.
void Unload_Isosurface_Library(IsosurfaceLibrary* library) {
  const LibraryKind* kind = find_kind(library->name);
  if (kind != nullptr && kind->exit != nullptr) kind->exit(library);
  // Samples left by a load that stopped half way, whatever the kind.
  if (library->samples != nullptr) MEM_FREE(library->samples);
  library->samples = nullptr;
  if (library->file_name != nullptr) MEM_FREE(library->file_name);
  library->file_name = nullptr;
}

void Destroy_All_Isosurface_Libraries() {
  while (IsosurfaceLibraryList != nullptr) {
    IsosurfaceLibrary* library = IsosurfaceLibraryList;
    // The head moves on before the record is freed, since next cannot be read afterwards.
    IsosurfaceLibraryList = library->next;
    Unload_Isosurface_Library(library);
    if (library->parameters != nullptr) MEM_FREE(library->parameters);
    if (library->name != nullptr) MEM_FREE(library->name);
    MEM_FREE(library);
  }
}
