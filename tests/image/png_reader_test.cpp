// The PNG image reader on small files written here with the PNG library: palettes and their
// transparency, grey of every depth, 16-bit grey as height data, colour with and without
// alpha, and damaged files.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image_reader_support.h"

namespace {

using namespace reader_test;

// The defaults describe a one-pixel 8-bit grey file, so a test sets just what differs. rows needs
// height entries, each as long as one packed row, because the library reads that many bytes
// through plain pointers.
struct PngSpec {
  int width = 1, height = 1;
  int colour_type = PNG_COLOR_TYPE_GRAY;
  int bit_depth = 8;
  std::vector<std::vector<unsigned char>> rows;  // packed as the file holds them
  std::vector<png_color> palette;
  std::vector<unsigned char> alphas;  // tRNS of a palette
  bool interlaced = false;
  double gamma = 0.0;  // a gAMA chunk when above 0
};

bool write_png(const std::string& path, const PngSpec& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With null handlers the library reports an error by jumping back here, so this has to be armed
  // before the first call that can fail. png and info are set before it and not reassigned after
  // it, which keeps their values good after a jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bit_depth,
               s.colour_type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette, alphas and gamma have to be set before png_write_info, which writes the chunks that
  // stand ahead of the image data.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.alphas.empty()) png_set_tRNS(png, info, s.alphas.data(), static_cast<int>(s.alphas.size()), nullptr);
  if (s.gamma > 0.0) png_set_gAMA(png, info, s.gamma);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const auto& row : s.rows) pointers.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

class PngReader : public ReaderTest {
 protected:
  // The name is fixed, so a second call in one test replaces the first file. accepted holds the
  // IMAGE_ flags passed on to the reader; 0 makes no special request. The test destroys the
  // returned image itself.
  Image* read_png(const PngSpec& spec, int accepted = 0) {
    const std::string path = (dir_.path() / "a.png").string();
    EXPECT_TRUE(write_png(path, spec));
    return read(Read_PNG_Image, "a.png", accepted);
  }
};

TEST_F(PngReader, EightBitGreyIsAGreyPaletteIndexedByTheLevel) {
  PngSpec s;
  s.width = 3;
  s.rows = {{0, 100, 255}};
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->colours, 256);
  for (int i : {0, 100, 255}) {
    EXPECT_EQ(image->palette[i].Red, i);
    EXPECT_EQ(image->palette[i].Blue, i);
  }
  EXPECT_EQ(index_at(image, 1, 0), 100);
  EXPECT_EQ(index_at(image, 2, 0), 255);
  Destroy_Image(image);
}

TEST_F(PngReader, OneBitGreyReachesWhite) {
  PngSpec s;
  s.width = 4;
  s.bit_depth = 1;
  // Samples are packed from the high bit down; the low four bits of 0x50 are padding, since the
  // row has four pixels.
  s.rows = {{0x50}};  // 0 1 0 1
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->colours, 2);
  EXPECT_EQ(image->palette[1].Green, 255);
  const int want[4] = {0, 1, 0, 1};
  for (int x = 0; x < 4; x++) EXPECT_EQ(index_at(image, x, 0), want[x]);
  Destroy_Image(image);
}

TEST_F(PngReader, PaletteWithAShortTransparencyChunk) {
  PngSpec s;
  s.width = 2;
  s.colour_type = PNG_COLOR_TYPE_PALETTE;
  s.bit_depth = 4;
  for (int i = 0; i < 16; i++)
    s.palette.push_back(png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(i), static_cast<png_byte>(255 - i)});
  // Three alphas for sixteen entries: transmit is 255 - alpha, so 0, 100 and 255 give 255, 155 and
  // 0, and the entries past the end of the chunk count as opaque.
  s.alphas = {0, 100, 255};
  // Two 4-bit indices in one byte, high half first: 2, then 15.
  s.rows = {{0x2F}};
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->colours, 16);
  EXPECT_EQ(image->palette[0].Transmit, 255);
  EXPECT_EQ(image->palette[1].Transmit, 155);
  EXPECT_EQ(image->palette[2].Transmit, 0);
  for (int i = 3; i < 16; i++) EXPECT_EQ(image->palette[i].Transmit, 0) << i;
  EXPECT_EQ(image->palette[15].Red, 240);
  EXPECT_EQ(index_at(image, 0, 0), 2);
  EXPECT_EQ(index_at(image, 1, 0), 15);
  Destroy_Image(image);
}

TEST_F(PngReader, SixteenBitGreyIsHeightDataOnlyWhenAsked) {
  PngSpec s;
  s.width = 2;
  s.bit_depth = 16;
  s.rows = {{0x12, 0x34, 0xFE, 0xDC}};
  // Asked for as height data, the sample 0x1234 is split into its high byte in channel 0 and its
  // low byte in channel 1, with channel 2 zero and no palette.
  Image* height = read_png(s, IMAGE_GREY_16);
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(height->palette, nullptr);
  EXPECT_EQ(channel(height, 0, 0, 0), 0x12);
  EXPECT_EQ(channel(height, 0, 0, 1), 0x34);
  EXPECT_EQ(channel(height, 0, 0, 2), 0);
  EXPECT_EQ(channel(height, 1, 0, 1), 0xDC);
  Destroy_Image(height);
  Image* grey = read_png(s);
  ASSERT_NE(grey, nullptr);
  // Without the flag just the high byte survives, copied to three channels: 0xFEDC becomes 0xFE.
  for (int k = 0; k < 3; k++) EXPECT_EQ(channel(grey, 1, 0, k), 0xFE);
  EXPECT_EQ(grey->rows[3], nullptr);
  Destroy_Image(grey);
}

TEST_F(PngReader, ColourWithAlphaHasTransmitRows) {
  PngSpec s;
  s.width = 2;
  s.height = 2;
  s.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
  // The fourth channel read back is 255 - alpha: the alphas 255, 0, 55 and 128 must come back as
  // 0, 255, 200 and 127.
  s.rows = {{1, 2, 3, 255, 4, 5, 6, 0}, {7, 8, 9, 55, 10, 11, 12, 128}};
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 1);
  EXPECT_EQ(channel(image, 0, 0, 3), 0);
  EXPECT_EQ(channel(image, 1, 0, 3), 255);
  EXPECT_EQ(channel(image, 0, 1, 2), 9);
  EXPECT_EQ(channel(image, 0, 1, 3), 200);
  EXPECT_EQ(channel(image, 1, 1, 3), 127);
  Destroy_Image(image);
}

TEST_F(PngReader, GreyWithAlpha) {
  PngSpec s;
  s.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  s.rows = {{90, 10}};
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  for (int k = 0; k < 3; k++) EXPECT_EQ(channel(image, 0, 0, k), 90);
  EXPECT_EQ(channel(image, 0, 0, 3), 245);
  Destroy_Image(image);
}

TEST_F(PngReader, SixteenBitColourIsReducedWithTheVerboseNotice) {
  PngSpec s;
  s.colour_type = PNG_COLOR_TYPE_RGB;
  s.bit_depth = 16;
  // Big-endian pairs of which the high byte is kept: 0xABCD gives 0xAB and 0x0102 gives 0x01.
  s.rows = {{0xAB, 0xCD, 0x01, 0x02, 0xFF, 0xFF}};
  Options.OptionFlags |= OPT_VERBOSE;
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 0xAB);
  EXPECT_EQ(channel(image, 0, 0, 1), 0x01);
  EXPECT_EQ(channel(image, 0, 0, 2), 0xFF);
  EXPECT_EQ(image->rows[3], nullptr);
  const std::string notice = "\nConverting PNG image map to 8 bits/sample from higher bit depth.";
  const std::string& w = messages().warning;
  EXPECT_NE(w.find(notice), std::string::npos) << w;
  // The second search starts one past the first hit, so finding nothing there proves that the
  // notice came out a single time.
  EXPECT_EQ(w.find(notice, w.find(notice) + 1), std::string::npos) << "once per file";
  Destroy_Image(image);
}

TEST_F(PngReader, InterlacedFilesAreDeinterlaced) {
  // Nine is one more than the 8 x 8 tile of Adam7, so the passes meet incomplete tiles. The values
  // 0 to 80 are distinct, so a misplaced pixel shows up.
  PngSpec s;
  s.width = 9;
  s.height = 9;
  s.interlaced = true;
  for (int y = 0; y < 9; y++) {
    std::vector<unsigned char> row;
    for (int x = 0; x < 9; x++) row.push_back(static_cast<unsigned char>(y * 9 + x));
    s.rows.push_back(row);
  }
  Image* image = read_png(s);
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) EXPECT_EQ(index_at(image, x, y), y * 9 + x);
  Destroy_Image(image);
}

TEST_F(PngReader, FileGammaIsCorrectedOnlyWhenAsked) {
  PngSpec s;
  s.width = 3;
  // Samples encoded for a display of gamma 2.2, read into a scene of the default assumed
  // gamma 1: the screen gamma asked for is the display gamma times the gamma ratio.
  s.gamma = 1.0 / 2.2;
  s.rows = {{0, 64, 200}};
  Image* plain = read_png(s);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(index_at(plain, 1, 0), 64);
  Destroy_Image(plain);
  Image* corrected = read_png(s, IMAGE_GAMMA_CORRECT);
  ASSERT_NE(corrected, nullptr);
  for (int x = 0; x < 3; x++) {
    // The correction raises the sample to 1 / (file gamma * screen gamma): with a file gamma of 1
    // / 2.2, a screen product of 2.2 would leave the samples as they are.
    const double screen = Options.Display_Gamma * Options.Gamma_Exponent;
    const double want = 255.0 * std::pow(s.rows[0][x] / 255.0, 1.0 / (s.gamma * screen));
    EXPECT_NEAR(index_at(corrected, x, 0), want, 1.0) << x;
  }
  Destroy_Image(corrected);
}

TEST_F(PngReader, NotAPngFileIsAReadError) {
  // Twelve bytes, more than the 8-byte signature, so the reader fails on the content and not for
  // want of data.
  write("a.png", Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0, 0, 0});
  const std::string text = fail(Read_PNG_Image, "a.png");
  EXPECT_NE(text.find("libpng: "), std::string::npos) << text;
  EXPECT_NE(text.find("Error reading PNG image."), std::string::npos) << text;
}

TEST_F(PngReader, CutShortFileIsAReadError) {
  PngSpec s;
  s.width = 64;
  s.height = 64;
  s.colour_type = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < 64; y++) {
    std::vector<unsigned char> row;
    for (int x = 0; x < 64 * 3; x++) row.push_back(static_cast<unsigned char>(x * 7 + y * 13));
    s.rows.push_back(row);
  }
  const std::string path = (dir_.path() / "a.png").string();
  ASSERT_TRUE(write_png(path, s));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // The raw samples are 64 * 192 = 12288 bytes, so 20000 leaves room for the whole file; the
  // resize then trims the buffer to what was read.
  Bytes all(20000);
  all.resize(std::fread(all.data(), 1, all.size(), f));
  std::fclose(f);
  // Half of the file drops the end chunk and the tail of the image data.
  all.resize(all.size() / 2);
  write("a.png", all);
  EXPECT_NE(fail(Read_PNG_Image, "a.png").find("Error reading PNG image."), std::string::npos) << messages().fatal;
}

TEST_F(PngReader, MissingFile) {
  EXPECT_NE(fail(Read_PNG_Image, "nothing").find("Error opening PNG file.\n"), std::string::npos) << messages().fatal;
}

}  // namespace
