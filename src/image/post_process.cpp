// Post-processing: the per-pixel data file written while the frame is traced, and the run of
// the scene's effect list over the re-read output image.
#include "image/post_process.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "core/display.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/ray.h"
#include "core/user_abort.h"
#include "image/image_file.h"

namespace {

// Bytes of the largest record (every field).
constexpr size_t MAX_RECORD_BYTES = 8 + 20 + 24 + 24 + 24 + 16 + 4;

char Post_Data_Name[FILE_NAME_LENGTH];
FILE* Post_Data_File = nullptr;
// The data file was created or appended to in this render: it is ours to delete.
bool Post_Data_Made = false;

// The working memory of Do_Post_Processing: row pointers into one block per array.
template <class T>
struct Rows {
  T** rows = nullptr;
};
Rows<Colour> Source_Rows, Destination_Rows;
Rows<double> Depth_Rows;
Rows<Colour> Colour_Rows;
Rows<Vector> Point_Rows, Normal_Rows, Shading_Normal_Rows;
Rows<UV_Vector> UV_Rows;
Rows<int32_t> Extra_Rows;
int Post_Row_Count = 0;

bool output_to_file() { return (Options.OptionFlags & OPT_OUTPUT_TO_FILE) != 0; }

template <class T>
void allocate_rows(Rows<T>& r, int height, int width) {
  const size_t h = static_cast<size_t>(height), w = static_cast<size_t>(width);
  r.rows = MEM_NEW_ARRAY(T*, h, "post process");
  // One spare value at the end: a reader may fill one entry past a line.
  T* block = MEM_NEW_ARRAY(T, h * w + 1, "post process");
  for (size_t i = 0; i < h; i++) r.rows[i] = block + i * w;
}

template <class T>
void free_rows(Rows<T>& r) {
  if (r.rows == nullptr) return;
  if (r.rows[0] != nullptr) MEM_FREE(r.rows[0]);
  MEM_FREE(r.rows);
  r.rows = nullptr;
}

void free_working_memory() {
  free_rows(Source_Rows);
  free_rows(Destination_Rows);
  free_rows(Depth_Rows);
  free_rows(Colour_Rows);
  free_rows(Point_Rows);
  free_rows(Normal_Rows);
  free_rows(Shading_Normal_Rows);
  free_rows(UV_Rows);
  free_rows(Extra_Rows);
  Post_Row_Count = 0;
}

void close_data_file() {
  if (Post_Data_File != nullptr) std::fclose(Post_Data_File);
  Post_Data_File = nullptr;
}

void remove_data_file() {
  std::error_code ec;
  if (Post_Data_Name[0] != '\0') std::filesystem::remove(std::filesystem::path(Post_Data_Name), ec);
}

// Field bytes of a record, in bit order, to and from the file's packed layout.
size_t pack_record(const PostProcessPixel& p, uint32_t needs, unsigned char* out) {
  size_t n = 0;
  auto put = [&](const void* field, size_t bytes) {
    std::memcpy(out + n, field, bytes);
    n += bytes;
  };
  if (needs & POST_DEPTH) put(&p.Depth, 8);
  if (needs & POST_COLOUR) put(p.Colour.c, 20);
  if (needs & POST_POINT) put(&p.Point, 24);
  if (needs & POST_NORMAL) put(&p.Normal, 24);
  if (needs & POST_SHADING_NORMAL) put(&p.Shading_Normal, 24);
  if (needs & POST_UV) put(&p.UV, 16);
  if (needs & POST_EXTRA) put(&p.Extra, 4);
  return n;
}

void unpack_record(const unsigned char* in, uint32_t needs, int y, int x) {
  size_t n = 0;
  auto get = [&](void* field, size_t bytes) {
    std::memcpy(field, in + n, bytes);
    n += bytes;
  };
  if (needs & POST_DEPTH) get(&Depth_Rows.rows[y][x], 8);
  if (needs & POST_COLOUR) get(Colour_Rows.rows[y][x].c, 20);
  if (needs & POST_POINT) get(&Point_Rows.rows[y][x], 24);
  if (needs & POST_NORMAL) get(&Normal_Rows.rows[y][x], 24);
  if (needs & POST_SHADING_NORMAL) get(&Shading_Normal_Rows.rows[y][x], 24);
  if (needs & POST_UV) get(&UV_Rows.rows[y][x], 16);
  if (needs & POST_EXTRA) get(&Extra_Rows.rows[y][x], 4);
}

void Open_Post_Process_Data_Input() {
  close_data_file();
  if (!output_to_file() || Options.PostProcessEffects == nullptr || Options.PostProcessNeeds == 0) return;
  Post_Data_File = std::fopen(Post_Data_Name, "rb");
  if (Post_Data_File == nullptr) Fatal_Error("No post process data file found!\n");
  const int first = std::fgetc(Post_Data_File);
  if (first == EOF)
    Fatal_Error("The post process data file is empty! Use 'keep_data_file' in the post_process block { }\n"
                " to allow the use of the continue option!\n");
  std::rewind(Post_Data_File);
}

// One line of records into row y of the data arrays; false at the end of the file (the
// records not read keep the render loop's defaults).
bool Read_Post_Process_Row(int y, int width) {
  const uint32_t needs = Options.PostProcessNeeds;
  const size_t bytes = Post_Record_Bytes(needs);
  unsigned char record[MAX_RECORD_BYTES];
  for (int x = 0; x < width; x++) {
    if (std::fread(record, 1, bytes, Post_Data_File) != bytes) return false;
    unpack_record(record, needs, y, x);
  }
  return true;
}

void allocate_working_memory(int height, int width) {
  const uint32_t needs = Options.PostProcessNeeds;
  Post_Row_Count = height;
  allocate_rows(Source_Rows, height, width);
  allocate_rows(Destination_Rows, height, width);
  if (needs & POST_DEPTH) {
    allocate_rows(Depth_Rows, height, width);
    // What the render loop records for a pixel it never traced.
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) Depth_Rows.rows[y][x] = -1.0;
  }
  if (needs & POST_COLOUR) allocate_rows(Colour_Rows, height, width);
  if (needs & POST_POINT) allocate_rows(Point_Rows, height, width);
  if (needs & POST_NORMAL) allocate_rows(Normal_Rows, height, width);
  if (needs & POST_SHADING_NORMAL) allocate_rows(Shading_Normal_Rows, height, width);
  if (needs & POST_UV) allocate_rows(UV_Rows, height, width);
  if (needs & POST_EXTRA) {
    allocate_rows(Extra_Rows, height, width);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) Extra_Rows.rows[y][x] = -1;
  }
}

}  // namespace

size_t Post_Record_Bytes(uint32_t needs) {
  size_t n = 0;
  for (int bit = 0; bit < 7; bit++)
    if (needs & (1u << bit)) n += POST_FIELD_BYTES[bit];
  return n;
}

const char* Post_Process_Data_Name() { return Post_Data_Name; }

void Post_Abort_Test() {
  Win_Test_Abort(0);
  if (Stop_Flag) Check_User_Abort(1);
}

void Post_Effect_Progress(const char* name, int row, int height) {
  if (height < 1) height = 1;
  if (row < 0) {
    Status_Info("\nApplying '%s' effect: %d%%", name, 100 / height);
    return;
  }
  Post_Abort_Test();
  Status_Info("\nApplying '%s' effect: %d%%", name, static_cast<int>((static_cast<long long>(row) + 1) * 100 / height));
}

void Init_Post_Process() {
  Post_Row_Count = 0;
  Source_Rows = Destination_Rows = Colour_Rows = {};
  Depth_Rows = {};
  Point_Rows = Normal_Rows = Shading_Normal_Rows = {};
  UV_Rows = {};
  Extra_Rows = {};
  Post_Data_File = nullptr;
  Post_Data_Made = false;
  const std::string name = std::string(Options.Output_Path) + Options.Scene_Name + ".ppd";
  Copy_Text(Post_Data_Name, FILE_NAME_LENGTH, name.c_str());
}

void Open_Post_Process_Data_Output() {
  close_data_file();
  if (!output_to_file() || Options.PostProcessEffects == nullptr || Options.PostProcessNeeds == 0) return;
  const bool append = (Options.OptionFlags & OPT_CONTINUE_TRACE) != 0;
  Post_Data_File = std::fopen(Post_Data_Name, append ? "ab" : "wb");
  if (Post_Data_File == nullptr) Fatal_Error("Error opening post process data file %s.\n", Post_Data_Name);
  Post_Data_Made = true;
}

void Fill_Post_Process_Pixel(PostProcessPixel* entry, Intersection* hit, const Colour& colour, double depth) {
  entry->Colour = colour;
  // A ray that met nothing is the background; a cut-off ray keeps its depth.
  entry->Depth = depth == DEPTH_MISS ? POST_BACKGROUND_DEPTH : depth;
  if (hit != nullptr && depth < POST_BACKGROUND_DEPTH) {
    entry->Point = hit->IPoint;
    entry->Normal = hit->INormal;
    entry->Shading_Normal = hit->PNormal;
    entry->UV = hit->Iuv;
  } else {
    // The hit record of a miss or a cut-off ray holds nothing of a surface.
    entry->Point = Vector{};
    entry->Normal = Vector{};
    entry->Shading_Normal = Vector{};
    entry->UV = UV_Vector{};
  }
}

void Write_Post_Process_Row(PostProcessPixel* row, int width) {
  if (Post_Data_File == nullptr) return;
  const uint32_t needs = Options.PostProcessNeeds;
  unsigned char record[MAX_RECORD_BYTES];
  for (int x = 0; x < width; x++) {
    const size_t n = pack_record(row[x], needs, record);
    if (std::fwrite(record, 1, n, Post_Data_File) != n) {
      close_data_file();
      Fatal_Error("Error writing post process data file %s.\n", Post_Data_Name);
    }
  }
  // Each line on disk before the next is traced, so that an interrupted render leaves whole
  // lines for a continued one.
  if (std::fflush(Post_Data_File) != 0) {
    close_data_file();
    Fatal_Error("Error writing post process data file %s.\n", Post_Data_Name);
  }
}

void Close_Post_Process_Data() {
  if (output_to_file()) close_data_file();
}

void Make_Post_Process_Name(char* buffer) {
  OptionsRecord& o = Options;
  const char* file = o.Output_Frame_Name;
  const char* dot = std::strrchr(file, '.');
  if (dot == nullptr) Fatal_Error("Illegal file name %s -- no extension.\n", file);
  int n = static_cast<int>(dot - file);
  if (n > 62) {
    Warning(0, "Need to cut the output filename by %d characters.\n", n - 62);
    n = 62;
  }
  const std::string name = std::string(file, static_cast<size_t>(n)) + "PP" + dot;
  if (o.Output_Path[0] == '\0') {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    Make_Directory_Prefix(o.Output_Path, FILE_NAME_LENGTH, cwd.c_str());
  }
  char directory[FILE_NAME_LENGTH];
  Copy_Text(directory, FILE_NAME_LENGTH, o.Output_Path);
  char file_name[FILE_NAME_LENGTH];
  Copy_Text(file_name, FILE_NAME_LENGTH, name.c_str());
  Copy_Text(buffer, FILE_NAME_LENGTH, (std::string(directory) + file_name).c_str());
}

void Do_Post_Processing(char* name) {
  OptionsRecord& o = Options;
  if (o.PostProcessEffects == nullptr) return;
  Post_Abort_Test();

  ImageFileHandle* handle = o.OutputFileHandle;
  int width = Frame.screen_width, height = Frame.screen_height;
  if (handle == nullptr || handle->Open_File(handle, name, &width, &height, 0, IMAGE_READ) != 1)
    Fatal_Error("Error opening post process input file.");
  if (width < 1 || height < 1 || width > IMAGE_MAX_DIMENSION || height > IMAGE_MAX_DIMENSION) {
    handle->Close_File(handle);
    Fatal_Error("Error opening post process input file.");
  }

  allocate_working_memory(height, width);

  // The image, each line where the reader says it belongs; lines it does not give stay
  // black.  The first destination row serves as the read buffer.
  Colour* scratch = Destination_Rows.rows[0];
  for (int i = 0; i < height; i++) {
    Post_Abort_Test();
    int line = -1;
    if (handle->Read_Line(handle, scratch, &line) != 1) break;
    if (line >= 0 && line < height) std::memcpy(Source_Rows.rows[line], scratch, sizeof(Colour) * width);
  }
  handle->Close_File(handle);

  if (o.PostProcessNeeds != 0) {
    Open_Post_Process_Data_Input();
    if (Post_Data_File != nullptr) {
      for (int i = 0; i < height; i++) {
        Post_Abort_Test();
        if (!Read_Post_Process_Row(i, width)) break;
      }
      close_data_file();
    }
  }

  Rows<Colour> source = Source_Rows, destination = Destination_Rows;
  for (PostProcessEffect* e = o.PostProcessEffects; e != nullptr; e = e->next) {
    e->Apply(e, source.rows, destination.rows, Depth_Rows.rows, Colour_Rows.rows, Point_Rows.rows, Normal_Rows.rows,
             Shading_Normal_Rows.rows, UV_Rows.rows, Extra_Rows.rows, height, width);
    if (e->next != nullptr) std::swap(source, destination);
  }

  if (!o.OverwritePostOutput) Make_Post_Process_Name(name);

  if (handle->Open_File(handle, name, &width, &height, 0, IMAGE_WRITE) != 1)
    Fatal_Error("Error opening post process output file.");
  for (int i = 0; i < height; i++) {
    Colour* row = destination.rows[i];
    handle->Write_Line(handle, row, i);
    for (int x = 0; x < width; x++) {
      // The writers keep samples within 0..1; the display gets the same clipped colour.
      Colour shown;
      Clip_Colour(shown, row[x]);
      Win_Assign_Pixel(x, i, &shown);
      Display_Pixel(x, i, shown);
      Post_Abort_Test();
    }
  }
  handle->Close_File(handle);

  free_working_memory();
}

void Append_Post_Effect(PostProcessEffect* effect) {
  effect->next = nullptr;
  PostProcessEffect** tail = &Options.PostProcessEffects;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = effect;
}

void Destroy_Post_Effects() {
  PostProcessEffect* e = Options.PostProcessEffects;
  while (e != nullptr) {
    PostProcessEffect* next = e->next;
    if (e->Release != nullptr) e->Release(e);
    MEM_FREE(e);
    e = next;
  }
  Options.PostProcessEffects = nullptr;
}

void Free_Post_Process() {
  Destroy_Post_Effects();
  if (output_to_file()) close_data_file();
  free_working_memory();
  // The data file of an interrupted or failed render stays: a continued render appends to
  // the lines already traced.  Only a finished frame removes it (Remove_Post_Process_Data).
  Post_Data_Made = false;
}

void Remove_Post_Process_Data() {
  if (!Options.KeepPostData) remove_data_file();
}
