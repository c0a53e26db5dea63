// .bmp files taken as message-window tiles: what is read, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windows/dib_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct BmpSpec {
  int32_t width = 2, height = 2;
  uint16_t bits = 24;
  uint32_t header_size = 40;
  uint32_t used = 0;          // colour-table entries written into the header
  uint32_t table_entries = 0; // entries present in the file
  uint32_t compression = 0;
  uint16_t planes = 1;
  int32_t pixel_offset = -1;  // -1: right after the table
};

// A file as written by a paint program, pixels numbered 0, 1, 2, ...
Bytes bmp(const BmpSpec& s) {
  const size_t stride = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
  const size_t rows = static_cast<size_t>(s.height < 0 ? -s.height : s.height);
  const size_t table = 4 * s.table_entries;
  const size_t offset = s.pixel_offset >= 0 ? s.pixel_offset : 14 + s.header_size + table;
  // Pixels that a bad offset puts inside the headers are written first and overwritten.
  Bytes b(std::max(offset + stride * rows, 14 + s.header_size + table), 0);
  for (size_t i = offset; i < offset + stride * rows; i++) b[i] = static_cast<uint8_t>(i - offset);
  b[0] = 'B';
  b[1] = 'M';
  put(b, 2, static_cast<uint32_t>(b.size()), 4);
  put(b, 10, static_cast<uint32_t>(offset), 4);
  put(b, 14, s.header_size, 4);
  if (s.header_size >= 40) {
    put(b, 18, static_cast<uint32_t>(s.width), 4);
    put(b, 22, static_cast<uint32_t>(s.height), 4);
    put(b, 26, s.planes, 2);
    put(b, 28, s.bits, 2);
    put(b, 30, s.compression, 4);
    put(b, 46, s.used, 4);
  }
  for (size_t i = 0; i < table; i++) b[14 + s.header_size + i] = static_cast<uint8_t>(0xC0 + i);
  return b;
}

PackedDib parse(const Bytes& b) { return Parse_Dib_File(b.data(), b.size()); }

TEST(DibFile, TakesUncompressedPictures) {
  struct Case {
    const char* name;
    BmpSpec spec;
    uint32_t entries;  // in the packed colour table
  } cases[] = {
      {"24 bits", {3, 2, 24, 40, 0, 0}, 0},
      {"8 bits, full table", {2, 2, 8, 40, 0, 256}, 256},
      {"8 bits, 16 colours used", {2, 2, 8, 40, 16, 16}, 16},
      {"1 bit", {9, 2, 1, 40, 0, 2}, 2},
      {"4 bits", {3, 1, 4, 40, 3, 3}, 3},
      {"32 bits top-down", {2, -2, 32, 40, 0, 0}, 0},
      {"fifth-version header", {2, 1, 24, 124, 0, 0}, 0},
      {"fourth-version header, 8 bits", {2, 1, 8, 108, 4, 4}, 4},
  };
  for (const Case& c : cases) {
    const Bytes file = bmp(c.spec);
    const PackedDib dib = parse(file);
    ASSERT_FALSE(dib.empty()) << c.name;
    const DibHeader h = Dib_Header(dib);
    EXPECT_EQ(h.width, c.spec.width) << c.name;
    EXPECT_EQ(h.height, c.spec.height) << c.name;
    EXPECT_EQ(h.bit_count, c.spec.bits) << c.name;
    EXPECT_EQ(h.colours_used, c.entries) << c.name;
    // A 40-byte header, then the table and the pixels as the file holds them.
    EXPECT_EQ(dib[0], 40) << c.name;
    const size_t table_at = 14 + c.spec.header_size;
    const size_t pixels = dib.size() - DIB_HEADER_SIZE - 4 * c.entries;
    EXPECT_EQ(0, std::memcmp(dib.data() + DIB_HEADER_SIZE, file.data() + table_at, 4 * c.entries)) << c.name;
    EXPECT_EQ(0, std::memcmp(dib.data() + DIB_HEADER_SIZE + 4 * c.entries, file.data() + file.size() - pixels, pixels))
        << c.name;
  }
}

TEST(DibFile, PixelsWhereTheFileHeaderSays) {
  BmpSpec s;
  s.pixel_offset = 14 + 40 + 20;  // a gap after the header
  const PackedDib dib = parse(bmp(s));
  ASSERT_FALSE(dib.empty());
  EXPECT_EQ(dib[DIB_HEADER_SIZE], 0);
  EXPECT_EQ(dib[DIB_HEADER_SIZE + 5], 5);
}

TEST(DibFile, RefusesWhatIsNoPictureOfSaneSize) {
  struct Case {
    const char* name;
    BmpSpec spec;
  } cases[] = {
      {"12-byte header", {2, 2, 24, 12}},
      {"header larger than any", {2, 2, 24, 200}},
      {"compressed", {2, 2, 8, 40, 0, 256, 1}},
      {"two planes", {2, 2, 24, 40, 0, 0, 0, 2}},
      {"no width", {0, 2, 24}},
      {"no height", {2, 0, 24}},
      {"too wide", {40000, 1, 1}},
      {"7 bits", {2, 2, 7}},
      {"more colours used than 8 bits index", {2, 2, 8, 40, 300, 256}},
      {"more colours used than 1 bit indexes", {2, 2, 1, 40, 3, 3}},
      {"table missing", {2, 2, 8, 40, 0, 16}},
      {"pixels inside the header", {2, 2, 24, 40, 0, 0, 0, 1, 20}},
  };
  for (const Case& c : cases) EXPECT_TRUE(parse(bmp(c.spec)).empty()) << c.name;
  // A picture whose pixels would need 64 MB and more.
  BmpSpec huge;
  huge.width = 32768;
  huge.height = 1000;
  huge.bits = 32;
  huge.pixel_offset = 54;
  Bytes head(54, 0);
  const Bytes full_header = bmp(BmpSpec{});
  std::copy(full_header.begin(), full_header.begin() + 54, head.begin());
  put(head, 18, 32768, 4);
  put(head, 22, 1000, 4);
  put(head, 28, 32, 2);
  EXPECT_TRUE(parse(head).empty());
  // Cut files: every shorter piece of a good file is refused.
  const Bytes good = bmp({3, 2, 8, 40, 4, 4});
  ASSERT_FALSE(parse(good).empty());
  for (size_t n = 0; n < good.size(); n++) EXPECT_TRUE(Parse_Dib_File(good.data(), n).empty()) << n;
  Bytes wrong = good;
  wrong[1] = 'A';
  EXPECT_TRUE(parse(wrong).empty());
  EXPECT_TRUE(Parse_Dib_File(nullptr, 100).empty());
}

// The fuzz target's seeds are read without a fault; every one is a picture.
TEST(DibFile, ReplaysTheFuzzCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(KELNA_SOURCE_DIR) / "tests/fuzz/corpus/dib_file";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(Parse_Dib_File(data.data(), data.size()).empty()) << entry.path();
    files++;
  }
  EXPECT_GE(files, 5);
}

}  // namespace
