/*
 * Turns image files into plain sample arrays that tests can compare pixel by pixel. Both readers
 * report failure by returning an empty image, for which ok() is false, so callers should check
 * that before calling at(). The render helper runs the engine in this process and passes its
 * output file to the PPM reader.
 */
#include "image_probe.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cctype>
#include <fstream>
#include <sstream>

ProbeImage Read_PPM_Probe(const std::string& path) {
  ProbeImage img;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P6" && magic != "P5") return img;
  // Skips blanks and # comments before a number. Peeking leaves the first digit in the stream for
  // the extraction that follows.
  auto next_number = [&in]() {
    int c;
    while ((c = in.peek()) != EOF && (std::isspace(c) || c == '#')) {
      if (c == '#') {
        std::string comment;
        std::getline(in, comment);
      } else {
        in.get();
      }
    }
    int n = 0;
    in >> n;
    return n;
  };
  img.width = next_number();
  img.height = next_number();
  img.max_value = next_number();
  in.get();  // the single blank after the header
  img.channels = magic == "P6" ? 3 : 1;
  // Widening the first factor makes the whole product size_t, so large images do not overflow int.
  const size_t count = static_cast<size_t>(img.width) * img.height * img.channels;
  img.samples.resize(count);
  for (size_t i = 0; i < count; i++) {
    const int hi = in.get();
    // Wide samples are stored high byte first: bytes 0x12 0x34 give 0x1234, or 4660. The high byte
    // is read in its own statement to fix the order.
    if (img.max_value > 255) img.samples[i] = static_cast<uint16_t>((hi << 8) | in.get());
    else img.samples[i] = static_cast<uint16_t>(hi);
  }
  // Reading past the end sets the fail state, so a truncated file gives no image instead of a
  // partly filled one.
  if (!in) img = ProbeImage{};
  return img;
}

// The file's samples exactly as stored: no gamma or colour conversion.
ProbeImage Read_PNG_Probe(const std::string& path) {
  ProbeImage img;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<uint8_t>> rows;
  // A libpng error jumps back here with a nonzero value and lands in the else branch; both paths
  // then share the clean-up below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);  // palette and low grey depths to 8 bits
    // Must follow the expand request and precede the queries, so that depth, channels and row size
    // describe the expanded data.
    png_read_update_info(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int channels = png_get_channels(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    rows.assign(height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_read_image(png, pointers.data());
    img.width = width;
    img.height = height;
    img.channels = channels;
    img.max_value = depth == 16 ? 65535 : 255;
    img.samples.reserve(static_cast<size_t>(width) * height * channels);
    for (const auto& r : rows)
      for (int i = 0; i < width * channels; i++)
        img.samples.push_back(depth == 16 ? static_cast<uint16_t>((r[2 * i] << 8) | r[2 * i + 1]) : r[i]);
  } else {
    img = ProbeImage{};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return img;
}

// The file names are relative, so the folder must still be the current directory, as it is while
// its ScopedTempDir lives.
ProbeImage Render_Scene_PPM(const ScopedTempDir& dir, int size) {
  const std::string side = std::to_string(size);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W" + side, "+H" + side, "-D", "+FP", "-A", "+Oout.ppm"});
  EXPECT_EQ(r.code, 0) << r.messages;
  if (r.code != 0) return ProbeImage{};
  return Read_PPM_Probe((dir.path() / "out.ppm").string());
}
