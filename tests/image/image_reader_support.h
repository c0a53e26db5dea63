#pragma once
// Helpers of the image reader tests: engine state with captured messages, small files
// written byte for byte, and a reader run that returns the fatal text when it stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"
#include "image/image_reader.h"
#include "scene_host.h"

namespace reader_test {

using Bytes = std::vector<unsigned char>;

struct Messages {
  std::string fatal, warning;
};
inline Messages& messages() {
  static Messages m;
  return m;
}

[[noreturn]] inline void throw_exit(int code) { throw EngineExit{code}; }

inline void append(Bytes& b, std::initializer_list<int> values) {
  for (int v : values) b.push_back(static_cast<unsigned char>(v));
}
inline void append_text(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
inline void le16(Bytes& b, unsigned v) { append(b, {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)}); }
inline void le32(Bytes& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
inline void be16(Bytes& b, unsigned v) { append(b, {static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)}); }
inline void be32(Bytes& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}

// Engine state for one test in a fresh current folder; every block made is freed by the end.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrontEndCallbacks cb{};
    cb.Win_Fatal = [](const char* t) { messages().fatal += t; };
    cb.Win_Warning = [](const char* t) { messages().warning += t; };
    cb.Win_Exit = throw_exit;
    Front_End = cb;
    Init_Streams();
    Mem_Init();
    set_option_defaults();
    messages() = Messages{};
    live_before_ = Mem_Live_Count();
  }
  void TearDown() override {
    if (!ended_) {
      EXPECT_EQ(Mem_Live_Count(), live_before_) << "tracked blocks left behind";
    }
  }

  std::string write(const std::string& name, const Bytes& bytes) const {
    return dir_.write(name, std::string(bytes.begin(), bytes.end())).filename().string();
  }

  // Reads the file with the reader; null after a fatal error (whose text is in fatal()).
  Image* read(void (*reader)(Image*, const char*), const std::string& name, int accepted = 0) {
    Image* image = Create_Image();
    image->accepted = accepted;
    try {
      reader(image, name.c_str());
    } catch (const EngineExit& e) {
      EXPECT_EQ(e.code, 1);
      ended_ = true;
      return nullptr;
    }
    return image;
  }
  // The fatal text of a read that must fail.
  std::string fail(void (*reader)(Image*, const char*), const std::string& name) {
    Image* image = read(reader, name);
    EXPECT_EQ(image, nullptr) << "the read succeeded";
    if (image != nullptr) Destroy_Image(image);
    return messages().fatal;
  }

  ScopedTempDir dir_;
  bool ended_ = false;
  long live_before_ = 0;
};

// Channel k (0 red, 1 green, 2 blue, 3 transmit) of a true-colour pixel.
inline int channel(const Image* image, int x, int y, int k) { return image->rows[4 * y + k][x]; }
inline int index_at(const Image* image, int x, int y) { return image->rows[y][x]; }

}  // namespace reader_test
