// Continue trace on a PNG: reading an interrupted file back and reopening it for
// appending (which checks every chunk, decodes the rows and compresses them again into a
// new file).  The partial file is 1280 x 720 of 16-bit RGBA with 500 rows written; the
// counters give rows and file bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"

namespace {

constexpr int W = 1280, H = 720, ROWS = 500;

void quiet(const char*) {}

struct Workspace {
  std::filesystem::path dir, partial, copy;
  Workspace() {
    dir = std::filesystem::temp_directory_path() / ("kelna_png_bench_" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    partial = dir / "partial.png";
    copy = dir / "Scene.png";
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void set_up_engine(const Workspace& w) {
  FrontEndCallbacks cb{};
  cb.Win_Status_Info = cb.Win_Warning = cb.Win_Fatal = cb.Win_Debug_Info = quiet;
  Front_End = cb;
  Init_Streams();
  Mem_Init();
  set_option_defaults();
  Options.Bits_Per_Colour = 16;
  Options.OptionFlags |= OPT_OUTPUT_ALPHA;
  std::snprintf(Options.Output_Path, sizeof Options.Output_Path, "%s/", w.dir.string().c_str());
  std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "Scene");
}

// A render stopped after ROWS rows: a smooth picture with some detail.
void write_partial(const Workspace& w) {
  ImageFileHandle* h = Get_PNG_File_Handle();
  h->flags = IMAGE_GAMMA_DISPLAY;
  int width = W, height = H;
  h->Open_File(h, w.partial.string().c_str(), &width, &height, 0, IMAGE_WRITE);
  std::vector<Colour> line(W);
  for (int y = 0; y < ROWS; y++) {
    for (int x = 0; x < W; x++)
      Make_ColourA(line[x], x / float(W), y / float(H), ((x ^ y) & 63) / 63.0f, 0.0f, (x % 7) / 7.0f);
    h->Write_Line(h, line.data(), y);
  }
  Free_Image_File_Handle(h);
}

// Opens the file for read back and reads every line; returns the lines read.
int read_back(ImageFileHandle* h, const std::string& name, std::vector<Colour>& line) {
  int width = W, height = H, number = 0, lines = 0;
  if (h->Open_File(h, name.c_str(), &width, &height, 0, IMAGE_READ) != 1) return -1;
  while (h->Read_Line(h, line.data(), &number) == 1) lines++;
  h->Close_File(h);
  return lines;
}

void BM_PngReadBack(benchmark::State& state) {
  Workspace w;
  set_up_engine(w);
  write_partial(w);
  const auto bytes = std::filesystem::file_size(w.partial);
  ImageFileHandle* h = Get_PNG_File_Handle();
  std::vector<Colour> line(W + 1);
  long rows = 0;
  for (auto _ : state) {
    const int n = read_back(h, w.partial.string(), line);
    if (n != ROWS) {
      state.SkipWithError("read back failed");
      break;
    }
    rows += n;
  }
  Free_Image_File_Handle(h);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PngReadBack)->Unit(benchmark::kMillisecond);

// The whole continue-trace preparation: read back, then the append that copies the rows.
void BM_PngReadBackAndAppend(benchmark::State& state) {
  Workspace w;
  set_up_engine(w);
  write_partial(w);
  const auto bytes = std::filesystem::file_size(w.partial);
  ImageFileHandle* h = Get_PNG_File_Handle();
  h->flags = IMAGE_GAMMA_DISPLAY;
  std::vector<Colour> line(W + 1);
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(w.partial, w.copy, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    const int n = read_back(h, w.copy.string(), line);
    int width = W, height = H;
    if (n != ROWS || h->Open_File(h, w.copy.string().c_str(), &width, &height, 0, IMAGE_APPEND) != 1) {
      state.SkipWithError("append failed");
      break;
    }
    h->Close_File(h);
    rows += n;
  }
  Free_Image_File_Handle(h);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PngReadBackAndAppend)->Unit(benchmark::kMillisecond);

}  // namespace
