#pragma once
// Drives the output handles directly, with the engine's callbacks captured.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"
#include "scene_host.h"

namespace image_test {

using Bytes = std::vector<unsigned char>;
using Row = std::vector<Colour>;
using Picture = std::vector<Row>;

struct Captured {
  std::string status, warning, fatal, debug;
};
inline Captured& captured() {
  static Captured c;
  return c;
}

[[noreturn]] inline void throw_exit(int code) { throw EngineExit{code}; }

inline Colour rgb(float r, float g, float b, float t = 0.0f, float f = 0.0f) {
  Colour c;
  Make_ColourA(c, r, g, b, f, t);
  return c;
}

inline Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The 8-bit level of channel ch (0 red, 1 green, 2 blue, 4 transmit) of pixel (x, y) of
// the test picture: neighbours differ, and so do the pixels of a line.
inline int level(int x, int y, int ch) {
  switch (ch) {
    case pRED: return (x * 37 + y * 11) % 256;
    case pGREEN: return (x * 5 + y * 71 + 3) % 256;
    case pBLUE: return (x * y * 13 + 7 + x) % 256;
    default: return (x + 2 * y) % 256;
  }
}
// A channel value in the middle of level k, so that floor(c x 255) is k beyond doubt.
inline float mid(int k) { return (k + 0.5f) / 255.0f; }
// The level a read-back channel (byte / 255) stands for.
inline int stored(float c) { return static_cast<int>(std::lround(c * 255.0)); }

inline Picture test_picture(int w, int h, bool with_transmit = false) {
  Picture p(static_cast<size_t>(h), Row(static_cast<size_t>(w)));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      p[y][x] = rgb(mid(level(x, y, pRED)), mid(level(x, y, pGREEN)), mid(level(x, y, pBLUE)),
                    with_transmit ? mid(level(x, y, pTRANSM)) : 0.0f);
  return p;
}

// Output of a shell command, with its exit status.
struct ToolResult {
  int status = -1;
  std::string output;
};
inline ToolResult run_tool(const std::string& command) {
  ToolResult r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  r.status = pclose(pipe);
  return r;
}
inline bool have_tool(const std::string& name) {
  return run_tool("command -v " + name + " >/dev/null").status == 0;
}

// Engine state for one test: callbacks captured, options at their defaults, the current
// directory a fresh temporary folder; no tracked block may be left behind.
class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrontEndCallbacks cb{};
    cb.Win_Status_Info = [](const char* t) { captured().status += t; };
    cb.Win_Warning = [](const char* t) { captured().warning += t; };
    cb.Win_Fatal = [](const char* t) { captured().fatal += t; };
    cb.Win_Debug_Info = [](const char* t) { captured().debug += t; };
    cb.Win_Exit = throw_exit;
    Front_End = cb;
    Init_Streams();
    Mem_Init();
    set_option_defaults();
    captured() = Captured{};
    live_before_ = Mem_Live_Count();
  }
  void TearDown() override {
    if (!ended_) {
      release();
      EXPECT_EQ(Mem_Live_Count(), live_before_) << "tracked blocks left behind";
    }
    Options.OutputFileHandle = nullptr;
  }

  // A new handle, known to the engine so that a fatal error closes it.
  ImageFileHandle* make(ImageFileHandle* (*get)()) {
    release();
    handle_ = get();
    handle_->flags = IMAGE_GAMMA_DISPLAY;
    Options.OutputFileHandle = handle_;
    return handle_;
  }
  void release() {
    if (handle_ != nullptr && !ended_) Free_Image_File_Handle(handle_);
    handle_ = nullptr;
    Options.OutputFileHandle = nullptr;
  }

  // Runs f as the engine would; returns the exit code of a fatal error, or -100 when f
  // returned normally.  After a fatal error the engine has released every tracked block.
  int run(const std::function<void()>& f) {
    try {
      f();
    } catch (const EngineExit& e) {
      ended_ = true;
      handle_ = nullptr;
      return e.code;
    }
    return -100;
  }

  // Writes rows first .. first + count - 1 of the picture as their image lines.
  void write_lines(ImageFileHandle* h, Picture& p, int first, int count) {
    for (int y = first; y < first + count; y++) h->Write_Line(h, p[y].data(), y);
  }
  int open(ImageFileHandle* h, const std::string& name, int w, int ht, int mode, int buffer = 0) {
    int width = w, height = ht;
    return h->Open_File(h, name.c_str(), &width, &height, buffer, mode);
  }
  // A whole picture written in one go.
  void write_picture(ImageFileHandle* h, const std::string& name, Picture& p, int buffer = 0) {
    ASSERT_EQ(open(h, name, static_cast<int>(p[0].size()), static_cast<int>(p.size()), IMAGE_WRITE, buffer), 1);
    write_lines(h, p, 0, static_cast<int>(p.size()));
    h->Close_File(h);
  }

  struct ReadBack {
    int opened = 0;
    int width = 0, height = 0;
    std::vector<int> lines;
    Picture rows;
    int last = 99;       // the result that ended the loop
    int last_line = -99;  // the line number after the loop
  };
  // Read mode, then Read_Line while it returns 1 (at most limit times), then Close_File.
  ReadBack read_back(ImageFileHandle* h, const std::string& name, int limit = 100000, bool close = true) {
    ReadBack r;
    r.width = 1;
    r.height = 1;
    r.opened = h->Open_File(h, name.c_str(), &r.width, &r.height, 0, IMAGE_READ);
    if (r.opened != 1) return r;
    Row row(static_cast<size_t>(r.width), rgb(0, 0, 0));
    int line = -99;
    for (int i = 0; i < limit; i++) {
      r.last = h->Read_Line(h, row.data(), &line);
      if (r.last != 1) break;
      r.lines.push_back(line);
      r.rows.push_back(row);
    }
    r.last_line = line;
    if (close) h->Close_File(h);
    return r;
  }

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

 private:
  ScopedTempDir dir_;
  ImageFileHandle* handle_ = nullptr;
  long live_before_ = 0;
  bool ended_ = false;
};

// A read-back row against line y of the test picture.
inline void expect_picture_line(const Row& row, int y, const std::string& where) {
  for (size_t x = 0; x < row.size(); x++)
    for (int ch : {pRED, pGREEN, pBLUE})
      ASSERT_EQ(stored(row[x][ch]), level(static_cast<int>(x), y, ch)) << where << " line " << y << " pixel " << x
                                                                        << " channel " << ch;
}

// A read-back row against the row written (channels made with mid()).
inline void expect_row(const Row& read, const Row& written, const std::string& where) {
  ASSERT_EQ(read.size(), written.size()) << where;
  for (size_t x = 0; x < read.size(); x++)
    for (int ch : {pRED, pGREEN, pBLUE})
      ASSERT_EQ(stored(read[x][ch]), static_cast<int>(written[x][ch] * 255.0f)) << where << " pixel " << x;
}

// Standard output, caught in a file for the length of the test.
class StdoutCapture {
 public:
  explicit StdoutCapture(const std::string& file) {
    std::fflush(stdout);
    saved_ = dup(1);
    FILE* f = std::fopen(file.c_str(), "wb");
    dup2(fileno(f), 1);
    std::fclose(f);
  }
  ~StdoutCapture() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

}  // namespace image_test
