// The Targa, PPM, PGM, BMP and IFF image readers on small files written here byte for byte,
// the decoded record checked against what each byte stands for, and every refusal by its
// message.
#include <gtest/gtest.h>

#include <string>

#include "image_reader_support.h"

namespace {

using namespace reader_test;

// ---- Targa ----

Bytes targa_header(int type, int map_length, int map_bits, int width, int height, int depth, int descriptor,
                   int id_length = 0) {
  // Lays out the 18 fixed header bytes, then id_length filler bytes; a caller appends the colour
  // map and the pixels in that order. The flag for a colour map follows from map_length, so a test
  // cannot set the two at odds. Both origins stay zero.
  Bytes b;
  append(b, {id_length, map_length > 0 ? 1 : 0, type, 0, 0});
  le16(b, static_cast<unsigned>(map_length));
  append(b, {map_bits});
  le16(b, 0);
  le16(b, 0);
  le16(b, static_cast<unsigned>(width));
  le16(b, static_cast<unsigned>(height));
  append(b, {depth, descriptor});
  for (int i = 0; i < id_length; i++) b.push_back('x');
  return b;
}

class TargaReader : public ReaderTest {};

TEST_F(TargaReader, FirstPixelOfABottomUpFileIsTheBottomLeft) {
  // The last argument puts three identification bytes between the header and the pixels. If they
  // were taken for pixel data, every channel below would be shifted.
  Bytes b = targa_header(2, 0, 0, 2, 2, 24, 0, 3);
  // Blue, green, red per pixel: the first line of the file is the bottom row.
  append(b, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Image* image = read(Read_Targa_Image, write("a.tga", b));
  // ASSERT rather than EXPECT, because the lines below dereference the image; on failure ASSERT
  // leaves the test body at once.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->iwidth, 2);
  EXPECT_EQ(image->iheight, 2);
  EXPECT_EQ(image->width, 2.0f);
  EXPECT_EQ(image->colours, 0);
  EXPECT_EQ(image->palette, nullptr);
  EXPECT_EQ(channel(image, 0, 1, 0), 3);
  EXPECT_EQ(channel(image, 0, 1, 1), 2);
  EXPECT_EQ(channel(image, 0, 1, 2), 1);
  EXPECT_EQ(channel(image, 1, 1, 0), 6);
  // The second line of the file, bytes 7 to 12, is the upper row. Its first pixel is 7, 8, 9, so
  // red is 9; the blue checked next is byte 10, the first of the pixel after it.
  EXPECT_EQ(channel(image, 0, 0, 0), 9);
  EXPECT_EQ(channel(image, 1, 0, 2), 10);
  EXPECT_EQ(image->rows[3], nullptr) << "3-byte pixels have no transmit row";
  Destroy_Image(image);
}

TEST_F(TargaReader, TopFirstDescriptorAndAlphaGiveTransmit) {
  // Bit 0x20 of the descriptor says that the top row comes first. With a height of one it does not
  // alter the result, so what is really checked here is the fourth byte of each pixel.
  Bytes b = targa_header(2, 0, 0, 2, 1, 32, 0x20);
  append(b, {10, 20, 30, 255, 40, 50, 60, 55});
  Image* image = read(Read_Targa_Image, write("a.tga", b));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 30);
  EXPECT_EQ(channel(image, 0, 0, 3), 0);
  EXPECT_EQ(channel(image, 1, 0, 0), 60);
  // Alpha counts opacity and transmit counts the reverse, so the value is inverted: 255 - 55 =
  // 200, just as the alpha of 255 in the first pixel gives 0.
  EXPECT_EQ(channel(image, 1, 0, 3), 200);
  Destroy_Image(image);
}

TEST_F(TargaReader, OneRunPacketFillsBothRows) {
  Bytes b = targa_header(10, 0, 0, 2, 2, 24, 0);
  // The top bit of 0x83 marks a run and the low seven bits hold the count less one: 3 + 1 = 4
  // pixels, which is the whole 2 by 2 picture. The run therefore has to carry on from one row into
  // the next.
  append(b, {0x83, 7, 8, 9});
  Image* image = read(Read_Targa_Image, write("a.tga", b));
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      EXPECT_EQ(channel(image, x, y, 0), 9);
      EXPECT_EQ(channel(image, x, y, 2), 7);
    }
  Destroy_Image(image);
}

TEST_F(TargaReader, RawPacketsRunAcrossLineEnds) {
  Bytes b = targa_header(11, 0, 0, 3, 2, 8, 0x20);
  // Two raw pixels, then a run of four: grey pixels, the top row first.
  append(b, {0x01, 10, 20, 0x83, 30});
  Image* image = read(Read_Targa_Image, write("a.tga", b));
  ASSERT_NE(image, nullptr);
  // Packet 0x01 holds two raw pixels and 0x83 repeats 30 four times: once to finish the top row
  // and three times for the bottom row. A decoder that restarted its packets at each row would
  // lose step here.
  const int want[2][3] = {{10, 20, 30}, {30, 30, 30}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(channel(image, x, y, 1), want[y][x]) << x << "," << y;
  Destroy_Image(image);
}

TEST_F(TargaReader, ColourMapOfSixteenBitEntries) {
  Bytes b = targa_header(1, 2, 16, 2, 1, 8, 0x20);
  // 0x801F: top bit set (opaque), blue 31; 0x7C00: red 31, top bit clear (transparent).
  le16(b, 0x801F);
  le16(b, 0x7C00);
  append(b, {1, 0});
  Image* image = read(Read_Targa_Image, write("a.tga", b));
  ASSERT_NE(image, nullptr);
  // Has to hold before the palette is indexed below; a shorter palette would be read past its end.
  ASSERT_EQ(image->colours, 2);
  const ImageColour& e0 = image->palette[0];
  EXPECT_EQ(e0.Red, 0);
  EXPECT_EQ(e0.Green, 0);
  // Five-bit channels are widened by a factor of eight without filling the low bits, so the
  // largest value, 31, becomes 248 and not 255.
  EXPECT_EQ(e0.Blue, 248);
  EXPECT_EQ(e0.Transmit, 0);
  EXPECT_EQ(image->palette[1].Red, 248);
  EXPECT_EQ(image->palette[1].Transmit, 255);
  // The pixel bytes are 1 then 0, the reverse of the palette order, so an index that was ignored
  // or replaced by the position would show.
  EXPECT_EQ(index_at(image, 0, 0), 1);
  EXPECT_EQ(index_at(image, 1, 0), 0);
  Destroy_Image(image);
}

TEST_F(TargaReader, FifteenBitPixelsTakeTwoBytes) {
  Bytes b = targa_header(2, 0, 0, 1, 1, 15, 0);
  // Green takes bits 5 to 9: 0x03E0 >> 5 = 31, and 31 x 8 = 248. The depth of 15 has to be rounded
  // up to two bytes, since 15 / 8 in whole numbers would give one.
  le16(b, 0x03E0);  // green 31
  Image* image = read(Read_Targa_Image, write("a.tga", b));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 1), 248);
  EXPECT_EQ(channel(image, 0, 0, 0), 0);
  Destroy_Image(image);
}

// One refused input, used for the Targa, BMP and IFF suites alike. The name becomes part of the
// test name, so within a suite it must be unique and made of letters, digits and underscores. The
// message is looked for as a substring.
struct FailureCase {
  const char* name;
  Bytes bytes;
  const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FailureCase. Without it a failing case would be printed as a dump of the raw bytes of the
// struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TargaFailure : public ReaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TargaFailure, EndsWithTheMessage) {
  const FailureCase& c = GetParam();
  EXPECT_NE(fail(Read_Targa_Image, write("bad.tga", c.bytes)).find(c.message), std::string::npos)
      << messages().fatal;
}

// Appends n zero bytes. The vector is taken by value, so a caller's own copy is left as it was.
Bytes with_bytes(Bytes b, size_t n) {
  b.resize(b.size() + n, 0);
  return b;
}

// Keeps the first n bytes. An n above the present size would lengthen the data with zeros instead,
// so it must be smaller than the input.
Bytes truncated(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Each case is meant to fail at one stage. In id_cut_short, 18 + 9 = 27 bytes are cut to 20,
// leaving two of the nine identification bytes. In bad_pixel_size, six bytes follow for the single
// 48-bit pixel, so the depth is refused and not a lack of data. The two oversized pictures differ
// in message: 8000 x 8000 passes the header check and fails on its data, while 65535 x 65535 is
// refused by the header check.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargaFailure,
    ::testing::Values(
        FailureCase{"short_header", Bytes{0, 0, 2, 0}, "Error reading header of TGA image.\n"},
        FailureCase{"type_32", targa_header(32, 0, 0, 1, 1, 24, 0), "Unsupported file type 32 in TGA image.\n"},
        FailureCase{"id_cut_short", truncated(targa_header(2, 0, 0, 1, 1, 24, 0, 9), 20),
                    "Error reading header from TGA image.\n"},
        FailureCase{"map_with_wide_pixels", targa_header(1, 2, 24, 1, 1, 16, 0),
                    "Unsupported color map bit depth (16 bpp) in TGA image.\n"},
        FailureCase{"map_cut_short", targa_header(1, 4, 24, 1, 1, 8, 0), "Error reading color map from TGA image.\n"},
        FailureCase{"data_cut_short", targa_header(2, 0, 0, 2, 2, 24, 0), "Error reading data from TGA image.\n"},
        // A header that claims the largest picture must not make the reader allocate it.
        FailureCase{"huge_without_data", targa_header(10, 0, 0, 8000, 8000, 24, 0),
                    "Error reading data from TGA image.\n"},
        FailureCase{"beyond_the_pixel_limit", targa_header(10, 0, 0, 65535, 65535, 24, 0),
                    "Error reading header of TGA image.\n"},
        FailureCase{"bad_pixel_size", with_bytes(targa_header(2, 0, 0, 1, 1, 48, 0), 6), "Bad pixelsize in TGA color.\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The name is given without an extension, and the message is expected to show it with .tga added.
// Both the general message and the one of the format must appear.
TEST_F(TargaReader, MissingFileNamesTheFormat) {
  const std::string text = fail(Read_Targa_Image, "nothing");
  EXPECT_NE(text.find("Could not find file 'nothing.tga'"), std::string::npos) << text;
  EXPECT_NE(text.find("Error opening TGA image.\n"), std::string::npos) << text;
}

// ---- PPM and PGM ----

class NetpbmReader : public ReaderTest {};

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(NetpbmReader, TextPpmScalesByTheMaximum) {
  // Comment lines stand both before the size and before the maximum, and both must be skipped.
  // Samples are scaled by 255 / 15, so 15 gives 255 and 7 gives 7 x 17 = 119.
  Image* image = read(Read_PPM_Image, write("a.ppm", text_bytes("P3\n# comment\n1 1\n# another\n15\n15 7 0\n")));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 255);
  EXPECT_EQ(channel(image, 0, 0, 1), 119);
  EXPECT_EQ(channel(image, 0, 0, 2), 0);
  EXPECT_EQ(image->rows[3], nullptr);
  Destroy_Image(image);
}

TEST_F(NetpbmReader, BinaryPpmKeepsAWhiteSpaceFirstSample) {
  Bytes b = text_bytes("P6\n2 1\n255\n");
  // The first two samples are a line feed and a space. Just one white-space byte may be consumed
  // after the maximum; skipping more would eat these samples and leave the data two bytes short.
  append(b, {0x0A, 0x20, 3, 4, 5, 6});
  Image* image = read(Read_PPM_Image, write("a.ppm", b));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 0x0A);
  EXPECT_EQ(channel(image, 0, 0, 1), 0x20);
  EXPECT_EQ(channel(image, 1, 0, 2), 6);
  Destroy_Image(image);
}

TEST_F(NetpbmReader, PgmOfMaximumOneIsBlackAndWhite) {
  Image* image = read(Read_PGM_Image, write("a.pgm", text_bytes("P2\n2 1\n1\n0 1\n")));
  ASSERT_NE(image, nullptr);
  // The palette has one entry for each level from 0 to the maximum, so a maximum of 1 gives two,
  // spread over the full range: 0 and 1 x 255 / 1 = 255.
  ASSERT_EQ(image->colours, 2);
  EXPECT_EQ(image->palette[0].Red, 0);
  EXPECT_EQ(image->palette[1].Red, 255);
  EXPECT_EQ(image->palette[1].Blue, 255);
  EXPECT_EQ(index_at(image, 0, 0), 0);
  EXPECT_EQ(index_at(image, 1, 0), 1);
  Destroy_Image(image);
}

TEST_F(NetpbmReader, BinaryPgmIndicesAndGreyPalette) {
  Bytes b = text_bytes("P5\n2 1\n255\n");
  append(b, {7, 200});
  Image* image = read(Read_PGM_Image, write("a.pgm", b));
  ASSERT_NE(image, nullptr);
  // With a maximum of 255 the samples are kept as indices into a grey ramp of 256 entries, where
  // entry i has the level i.
  EXPECT_EQ(image->colours, 256);
  EXPECT_EQ(image->palette[200].Green, 200);
  EXPECT_EQ(index_at(image, 0, 0), 7);
  EXPECT_EQ(index_at(image, 1, 0), 200);
  Destroy_Image(image);
}

TEST_F(NetpbmReader, DeepTextPgmIsSixteenBitHeightData) {
  // A maximum above 255 does not fit a byte index, so no palette is expected. Each sample is
  // scaled to 16 bits, with the high byte in red, the low byte in green and zero in blue: 1000 of
  // 1000 gives 65535, hence 255 and 255.
  Image* image = read(Read_PGM_Image, write("a.pgm", text_bytes("P2\n2 1\n1000\n1000 500\n")));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->palette, nullptr);
  EXPECT_EQ(image->colours, 0);
  EXPECT_EQ(channel(image, 0, 0, 0), 255);
  EXPECT_EQ(channel(image, 0, 0, 1), 255);
  EXPECT_EQ(channel(image, 0, 0, 2), 0);
  // 500 x 65535 / 1000 = 32767.5, whose integer part is 0x7FFF.
  EXPECT_EQ(channel(image, 1, 0, 0), 0x7F);
  EXPECT_EQ(channel(image, 1, 0, 1), 0xFF);
  Destroy_Image(image);
}

// Like FailureCase, but the content is text, and pgm chooses both the reader and the file
// extension.
struct NetpbmFailure {
  const char* name;
  bool pgm;
  std::string text;
  const char* message;
};
void PrintTo(const NetpbmFailure& c, std::ostream* os) { *os << c.name; }

class NetpbmRefusal : public ReaderTest, public ::testing::WithParamInterface<NetpbmFailure> {};

TEST_P(NetpbmRefusal, EndsWithTheMessage) {
  const NetpbmFailure& c = GetParam();
  const std::string name = write(c.pgm ? "bad.pgm" : "bad.ppm", text_bytes(c.text));
  // The conditional yields a function pointer, so both readers must keep the same signature.
  const std::string text = fail(c.pgm ? Read_PGM_Image : Read_PPM_Image, name);
  EXPECT_NE(text.find(c.message), std::string::npos) << text;
}

// The maximum of 300 is refused for a binary PGM, although a text PGM with 1000 is accepted above;
// the text form is refused at 70000, which exceeds 16 bits. In ppm_short the sixth sample is a
// letter. The size 6000 x 6000 is accepted and fails for lack of data, while 2000000 x 2000000, or
// 4 x 10^12 pixels, is already refused as a size.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetpbmRefusal,
    ::testing::Values(
        NetpbmFailure{"ppm_of_pgm_kind", false, "P5\n1 1\n255\n\x01", "File is not in PPM format.\n"},
        NetpbmFailure{"ppm_no_size", false, "P6\nxx\n", "Error reading width or height from PPM image.\n"},
        NetpbmFailure{"ppm_negative_size", false, "P6\n-1 2\n255\n", "Error reading width or height from PPM image.\n"},
        NetpbmFailure{"ppm_maximum_300", false, "P3\n1 1\n300\n1 2 3\n", "Unsupported number of colors (300) in PPM image.\n"},
        NetpbmFailure{"ppm_maximum_0", false, "P3\n1 1\n0\n1 2 3\n", "Unsupported number of colors (0) in PPM image.\n"},
        NetpbmFailure{"ppm_short", false, "P3\n2 1\n255\n1 2 3 4 5 x\n", "Error reading data from PPM image.\n"},
        NetpbmFailure{"ppm_huge", false, "P6\n6000 6000\n255\n", "Error reading data from PPM image.\n"},
        NetpbmFailure{"ppm_too_many_pixels", false, "P6\n2000000 2000000\n255\n",
                      "Error reading width or height from PPM image.\n"},
        NetpbmFailure{"pgm_of_ppm_kind", true, "P6\n1 1\n255\n", "File is not in PGM format.\n"},
        NetpbmFailure{"pgm_no_size", true, "P2\n", "Error reading width or height from PGM image.\n"},
        NetpbmFailure{"pgm_binary_maximum_300", true, "P5\n1 1\n300\n\x01\x02",
                      "Unsupported number of colors (300) in PGM image.\n"},
        NetpbmFailure{"pgm_maximum_70000", true, "P2\n1 1\n70000\n1\n", "Unsupported number of colors (70000) in PGM image.\n"},
        NetpbmFailure{"pgm_short", true, "P2\n2 2\n255\n1 2 3\n", "Error reading data from PGM image.\n"}),
    [](const ::testing::TestParamInfo<NetpbmFailure>& info) { return std::string(info.param.name); });

TEST_F(NetpbmReader, MissingFilesNameThemselves) {
  EXPECT_NE(fail(Read_PPM_Image, "gone.ppm").find("Error opening PPM image gone.ppm.\n"), std::string::npos);
}
// The wording differs from that for PPM, so the two messages cannot share one expected string.
TEST_F(NetpbmReader, MissingPgmNamesItself) {
  EXPECT_NE(fail(Read_PGM_Image, "gone.pgm").find("Cannot open PGM image gone.pgm.\n"), std::string::npos);
}

// ---- BMP ----

// File and info headers of a Windows bitmap; the palette and the data follow.
Bytes bmp_header(int width, int height, int bits, int compression, int colours_used, int palette_entries) {
  // The file header takes 14 bytes and the info header 40. The file size, the image size and the
  // resolutions are left at zero, so these tests also depend on the reader not insisting on them.
  Bytes b;
  append_text(b, "BM");
  le32(b, 0);
  le16(b, 0);
  le16(b, 0);
  // Offset of the pixel data: 14 + 40 = 54, plus four bytes for each palette entry. The count is
  // the number of entries the caller will append, kept apart from colours_used because a file may
  // declare zero and still carry a palette.
  le32(b, static_cast<uint32_t>(54 + 4 * palette_entries));
  le32(b, 40);
  le32(b, static_cast<uint32_t>(width));
  // A negative height marks a top-down bitmap. The cast wraps it to two's complement, so -2 is
  // stored as 0xFFFFFFFE.
  le32(b, static_cast<uint32_t>(height));
  le16(b, 1);
  le16(b, static_cast<unsigned>(bits));
  le32(b, static_cast<uint32_t>(compression));
  for (int i = 0; i < 3; i++) le32(b, 0);
  le32(b, static_cast<uint32_t>(colours_used));
  le32(b, 0);
  return b;
}
// Entries are stored as blue, green, red and a reserved byte, so the arguments are turned round
// here.
void palette_entry(Bytes& b, int red, int green, int blue) { append(b, {blue, green, red, 0}); }

class BmpReader : public ReaderTest {};

TEST_F(BmpReader, OneBitRowsTakeFourBytes) {
  // Three one-bit pixels need one byte, and rows are padded to a multiple of four. The padding of
  // the bottom row is 0xFF and that of the top row 0x00, so padding taken for pixels would alter
  // the result.
  Bytes b = bmp_header(3, 2, 1, 0, 2, 2);
  palette_entry(b, 0, 0, 0);
  palette_entry(b, 255, 128, 1);
  append(b, {0xA0, 0xFF, 0xFF, 0xFF});  // bottom row: 1 0 1
  append(b, {0x40, 0x00, 0x00, 0x00});  // top row: 0 1 0
  Image* image = read(Read_BMP_Image, write("a.bmp", b));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->colours, 2);
  EXPECT_EQ(image->palette[1].Red, 255);
  EXPECT_EQ(image->palette[1].Green, 128);
  EXPECT_EQ(image->palette[1].Blue, 1);
  const int want[2][3] = {{0, 1, 0}, {1, 0, 1}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(index_at(image, x, y), want[y][x]) << x << "," << y;
  Destroy_Image(image);
}

TEST_F(BmpReader, TwentyFourBitRowsArePadded) {
  Bytes b = bmp_header(5, 2, 24, 0, 0, 0);
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 5; x++) append(b, {x, 10 * y, 100 + x + 10 * y});
    // Five pixels take 15 bytes, so one byte pads the row to 16. Its value, 0xEE, occurs in no
    // pixel, and a reader that did not skip it would shift the second row.
    append(b, {0xEE});
  }
  Image* image = read(Read_BMP_Image, write("a.bmp", b));
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 5; x++) {
      const int file_row = 1 - y;  // the bottom row comes first
      EXPECT_EQ(channel(image, x, y, 0), 100 + x + 10 * file_row);
      EXPECT_EQ(channel(image, x, y, 1), 10 * file_row);
      EXPECT_EQ(channel(image, x, y, 2), x);
    }
  Destroy_Image(image);
}

TEST_F(BmpReader, EightBitWithoutColourCountHasAFullPalette) {
  // The declared colour count is zero, which stands for the full 2^8 = 256 entries; all of them
  // are written, and the data offset allows for them.
  Bytes b = bmp_header(1, 1, 8, 0, 0, 256);
  for (int i = 0; i < 256; i++) palette_entry(b, i, 255 - i, 0);
  append(b, {77, 0, 0, 0});
  Image* image = read(Read_BMP_Image, write("a.bmp", b));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->colours, 256);
  EXPECT_EQ(image->palette[77].Green, 178);
  EXPECT_EQ(index_at(image, 0, 0), 77);
  Destroy_Image(image);
}

TEST_F(BmpReader, RunLengthEightBits) {
  Bytes b = bmp_header(3, 2, 8, 1, 4, 4);
  for (int i = 0; i < 4; i++) palette_entry(b, i, i, i);
  // A run of three 0x41, the end of the line, an absolute run of three bytes with a zero pad to an
  // even length, and the end of the bitmap. Rows run from the bottom, so the run lands in y = 1.
  // The pixel values exceed the four palette entries and are still expected unchanged.
  append(b, {0x03, 0x41, 0x00, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33, 0x00, 0x00, 0x01});
  Image* image = read(Read_BMP_Image, write("a.bmp", b));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(index_at(image, 0, 1), 0x41);
  EXPECT_EQ(index_at(image, 2, 1), 0x41);
  EXPECT_EQ(index_at(image, 0, 0), 0x11);
  EXPECT_EQ(index_at(image, 1, 0), 0x22);
  EXPECT_EQ(index_at(image, 2, 0), 0x33);
  Destroy_Image(image);
}

TEST_F(BmpReader, RunLengthFourBitsAbsoluteRunsAndDeltas) {
  Bytes b = bmp_header(8, 2, 4, 2, 16, 16);
  for (int i = 0; i < 16; i++) palette_entry(b, i, i, i);
  // Bottom row: an absolute run of 3 (two bytes, no pad), one of 5 (three bytes and a pad).
  append(b, {0x00, 0x03, 0x12, 0x30, 0x00, 0x05, 0x45, 0x67, 0x80, 0x00});
  // End of line, a delta right 6, then a run of 4 alternating nibbles: the last two fall
  // outside the image and are dropped, and the stream stays in step.
  append(b, {0x00, 0x00, 0x00, 0x02, 0x06, 0x00, 0x04, 0xAB, 0x00, 0x01});
  Image* image = read(Read_BMP_Image, write("a.bmp", b));
  ASSERT_NE(image, nullptr);
  const int bottom[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int x = 0; x < 8; x++) EXPECT_EQ(index_at(image, x, 1), bottom[x]) << x;
  // The delta moves past these six pixels without writing them, so they must read as index 0 and
  // not as leftover memory.
  for (int x = 0; x < 6; x++) EXPECT_EQ(index_at(image, x, 0), 0) << x;
  EXPECT_EQ(index_at(image, 6, 0), 0xA);
  EXPECT_EQ(index_at(image, 7, 0), 0xB);
  Destroy_Image(image);
}

TEST_F(BmpReader, TopDownBitmapIsReadFromTheTop) {
  Bytes b = bmp_header(1, -2, 24, 0, 0, 0);
  // One 24-bit pixel takes three bytes and one of padding. The stored height of -2 must come out
  // as 2, with the first row of the file at y = 0.
  append(b, {1, 2, 3, 0, 4, 5, 6, 0});
  Image* image = read(Read_BMP_Image, write("a.bmp", b));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->iheight, 2);
  EXPECT_EQ(channel(image, 0, 0, 0), 3);
  EXPECT_EQ(channel(image, 0, 1, 0), 6);
  Destroy_Image(image);
}

class BmpFailure : public ReaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BmpFailure, EndsWithTheMessage) {
  const FailureCase& c = GetParam();
  EXPECT_NE(fail(Read_BMP_Image, write("bad.bmp", c.bytes)).find(c.message), std::string::npos) << messages().fatal;
}

// Appends the given bytes after a header, for cases whose palette or pixels break off partway.
Bytes with_data(Bytes b, std::initializer_list<int> data) {
  append(b, data);
  return b;
}

// In palette_cut_short three of 16 palette bytes are present, and in data_cut_short three of 48
// pixel bytes. In run_without_end the four zeros are the single palette entry; the run of two
// pixels then fills the bottom row and the stream stops with the top row undecoded and no end
// marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpFailure,
    ::testing::Values(
        FailureCase{"magic", Bytes{'M', 'B', 0, 0}, "Error reading magic number of BMP image.\n"},
        FailureCase{"header_cut_short", truncated(bmp_header(1, 1, 24, 0, 0, 0), 30), "Error reading data from BMP image.\n"},
        FailureCase{"depth_32", bmp_header(1, 1, 32, 0, 0, 0), "Invalid BMP image (depth=32 planes=1 compression=0).\n"},
        FailureCase{"rle4_on_8_bits", bmp_header(1, 1, 8, 2, 0, 0), "Invalid BMP image (depth=8 planes=1 compression=2).\n"},
        FailureCase{"palette_cut_short", with_data(bmp_header(1, 1, 8, 0, 4, 4), {1, 2, 3}),
                    "Error reading data from BMP image.\n"},
        FailureCase{"data_cut_short", with_data(bmp_header(4, 4, 24, 0, 0, 0), {1, 2, 3}),
                    "Error reading data from BMP image.\n"},
        FailureCase{"huge_without_data", bmp_header(60000, 60000, 24, 0, 0, 0), "Error reading data from BMP image.\n"},
        FailureCase{"run_without_end", with_data(bmp_header(2, 2, 8, 1, 1, 1), {0, 0, 0, 0, 0x02, 0x05}),
                    "Error reading data from BMP image.\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(BmpReader, MissingFileHasOnlyTheFormatsMessage) {
  const std::string text = fail(Read_BMP_Image, "nothing");
  // Unlike the Targa reader, this one is expected to leave out the general message, so its absence
  // is checked as well.
  EXPECT_EQ(text.find("Could not find file"), std::string::npos) << text;
  EXPECT_NE(text.find("Error opening BMP image.\n"), std::string::npos) << text;
}

// ---- IFF ----

void chunk(Bytes& b, const char* id, const Bytes& body) {
  // The id must be four characters long. The big-endian length counts the body alone, without the
  // eight bytes of id and length before it.
  append_text(b, id);
  be32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
}
Bytes bmhd(int width, int height, int planes, int compression) {
  // The 20 bytes of a bitmap header. Position, masking and transparent colour are zero, the aspect
  // is 1 to 1 and the page is as large as the picture. Compression 0 means plain rows and 1 means
  // ByteRun1.
  Bytes b;
  be16(b, static_cast<unsigned>(width));
  be16(b, static_cast<unsigned>(height));
  be16(b, 0);
  be16(b, 0);
  append(b, {planes, 0, compression, 0});
  be16(b, 0);
  append(b, {1, 1});
  be16(b, static_cast<unsigned>(width));
  be16(b, static_cast<unsigned>(height));
  return b;
}
Bytes ilbm(const Bytes& chunks) {
  Bytes b;
  append_text(b, "FORM");
  // The length of the form includes the four characters of its type, hence the 4 added to the
  // chunks.
  be32(b, static_cast<uint32_t>(chunks.size() + 4));
  append_text(b, "ILBM");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}
Bytes cmap(int entries) {
  Bytes b;
  // Red differs by ten between entries so that a wrong index is easy to see: entry 2 is 20, 22,
  // 30. Red passes 255 from entry 26 on, so larger maps need another formula.
  for (int i = 0; i < entries; i++) append(b, {10 * i, 20 + i, 30});
  return b;
}

class IffReader : public ReaderTest {};

TEST_F(IffReader, PlanesGiveTheBitsOfEachPixel) {
  Bytes c;
  chunk(c, "BMHD", bmhd(4, 1, 2, 0));
  chunk(c, "CMAP", cmap(4));
  // Each plane row is padded to 16 bits, so four pixels take two bytes. Plane 0 holds 1 0 1 0 and
  // plane 1 holds 1 1 0 0; with plane 1 worth two, the pixels are 3, 2, 1 and 0.
  chunk(c, "BODY", Bytes{0xA0, 0x00, 0xC0, 0x00});
  Image* image = read(Read_IFF_Image, write("a.iff", ilbm(c)));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->colours, 4);
  EXPECT_EQ(image->palette[2].Red, 20);
  const int want[4] = {3, 2, 1, 0};
  for (int x = 0; x < 4; x++) EXPECT_EQ(index_at(image, x, 0), want[x]) << x;
  Destroy_Image(image);
}

TEST_F(IffReader, ByteRunOnePackets) {
  Bytes c;
  chunk(c, "BMHD", bmhd(32, 1, 1, 1));
  chunk(c, "CMAP", cmap(2));
  // 0xFE 0x55: three bytes 0x55; 0x00 0xAA: one literal byte.
  chunk(c, "BODY", Bytes{0xFE, 0x55, 0x00, 0xAA});
  Image* image = read(Read_IFF_Image, write("a.iff", ilbm(c)));
  ASSERT_NE(image, nullptr);
  // A control byte n with the top bit set repeats the next byte 1 - n times: 0xFE is -2, giving
  // three copies, or 24 pixels. The shift picks the bits from the left, as the leftmost pixel sits
  // in the top bit.
  for (int x = 0; x < 24; x++) EXPECT_EQ(index_at(image, x, 0), (0x55 >> (7 - x % 8)) & 1) << x;
  for (int x = 24; x < 32; x++) EXPECT_EQ(index_at(image, x, 0), (0xAA >> (7 - x % 8)) & 1) << x;
  Destroy_Image(image);
}

TEST_F(IffReader, HamSetsOneChannelFromThePreviousColour) {
  Bytes c;
  chunk(c, "BMHD", bmhd(2, 1, 6, 0));
  Bytes map;
  // Entry 0 is the colour a row starts from. Since pixel 0 replaces red alone, the green 20 and
  // blue 30 expected below must come from here.
  append(map, {10, 20, 30});
  for (int i = 1; i < 16; i++) append(map, {i, i, i});
  chunk(c, "CMAP", map);
  Bytes camg;
  // Flag 0x800 in the display mode selects hold-and-modify. Without it, six planes with a map
  // would be read as plain indices.
  be32(camg, 0x800);
  chunk(c, "CAMG", camg);
  // Pixel 0 is 0x2F (red := 15 x 17), pixel 1 is 0x11 (blue := 17).  Plane p holds bit p
  // of each pixel, the leftmost pixel in the top bit.
  Bytes body;
  const int pixels[2] = {0x2F, 0x11};
  // Turns the pixels into planes. Plane 0 has both bits set and becomes 0xC0, plane 4 has the
  // second pixel's alone and becomes 0x40, and plane 5 the first pixel's alone and becomes 0x80.
  // The zero byte after each fills the row to 16 bits.
  for (int p = 0; p < 6; p++) {
    int byte = 0;
    for (int x = 0; x < 2; x++)
      if (pixels[x] & (1 << p)) byte |= 0x80 >> x;
    append(body, {byte, 0});
  }
  chunk(c, "BODY", body);
  Image* image = read(Read_IFF_Image, write("a.iff", ilbm(c)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->palette, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 255);
  EXPECT_EQ(channel(image, 0, 0, 1), 20);
  EXPECT_EQ(channel(image, 0, 0, 2), 30);
  EXPECT_EQ(channel(image, 1, 0, 0), 255);
  EXPECT_EQ(channel(image, 1, 0, 1), 20);
  // The upper two bits of 0x11 select blue and the lower four hold 1, which widens to 1 x 17 = 17.
  // Red and green are carried over from pixel 0.
  EXPECT_EQ(channel(image, 1, 0, 2), 17);
  Destroy_Image(image);
}

TEST_F(IffReader, DeepPictureCarriesTheColourInItsPlanes) {
  Bytes c;
  chunk(c, "BMHD", bmhd(1, 1, 24, 0));
  const uint32_t value = 0x123456;  // red 0x12, green 0x34, blue 0x56
  Bytes body;
  // The single pixel sits in the top bit of the first byte, and a zero byte fills each plane row
  // to 16 bits, so the body is 24 x 2 = 48 bytes.
  for (int p = 0; p < 24; p++) append(body, {(value >> p) & 1 ? 0x80 : 0, 0});
  chunk(c, "BODY", body);
  Image* image = read(Read_IFF_Image, write("a.iff", ilbm(c)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(channel(image, 0, 0, 0), 0x12);
  EXPECT_EQ(channel(image, 0, 0, 1), 0x34);
  EXPECT_EQ(channel(image, 0, 0, 2), 0x56);
  Destroy_Image(image);
}

class IffFailure : public ReaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IffFailure, EndsWithTheMessage) {
  const FailureCase& c = GetParam();
  EXPECT_NE(fail(Read_IFF_Image, write("bad.iff", c.bytes)).find(c.message), std::string::npos) << messages().fatal;
}

// Chunks are written in the order listed, so a case controls both which chunks are present and
// what comes first.
Bytes iff_of(std::initializer_list<std::pair<const char*, Bytes>> chunks) {
  Bytes c;
  for (const auto& [id, body] : chunks) chunk(c, id, body);
  return ilbm(c);
}

Bytes pbm_form() {
  Bytes b;
  append_text(b, "FORM");
  be32(b, 4);
  // The trailing blank belongs to the type, which must be four characters long; the form length of
  // 4 covers it and nothing more.
  append_text(b, "PBM ");
  return b;
}

// The colour cases sit right at the limit: three entries allow indices 0 to 2 and the first pixel
// is 3; five entries allow 0 to 4 and planes 1, 0, 1 give 5, although three planes could address
// eight. In no_map_not_deep the body is complete, at eight planes of two bytes, so the missing map
// is the cause. In body_cut_short two of 64 bytes are present.
INSTANTIATE_TEST_SUITE_P(
    Cases, IffFailure,
    ::testing::Values(
        FailureCase{"not_ilbm", pbm_form(), "Error reading IFF image.\n"},
        FailureCase{"no_body", iff_of({{"BMHD", bmhd(4, 1, 2, 0)}}), "Error reading IFF image.\n"},
        FailureCase{"pixel_equal_to_entries",
                    iff_of({{"BMHD", bmhd(4, 1, 2, 0)}, {"CMAP", cmap(3)}, {"BODY", Bytes{0xA0, 0, 0xC0, 0}}}),
                    "Error - IFF color out of range in image.\n"},
        FailureCase{"five_entries_pixel_five",
                    iff_of({{"BMHD", bmhd(1, 1, 3, 0)}, {"CMAP", cmap(5)}, {"BODY", Bytes{0x80, 0, 0, 0, 0x80, 0}}}),
                    "Error - IFF color out of range in image.\n"},
        FailureCase{"no_map_not_deep", iff_of({{"BMHD", bmhd(1, 1, 8, 0)}, {"BODY", Bytes(16, 0)}}),
                    "Error reading IFF image.\n"},
        FailureCase{"body_cut_short", iff_of({{"BMHD", bmhd(16, 16, 2, 0)}, {"CMAP", cmap(4)}, {"BODY", Bytes{1, 2}}}),
                    "Error reading IFF image.\n"},
        FailureCase{"too_many_planes", iff_of({{"BMHD", bmhd(1, 1, 40, 0)}}), "Error reading IFF image.\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(IffReader, ByteRunPastTheRowStaysInside) {
  Bytes c;
  chunk(c, "BMHD", bmhd(16, 2, 1, 1));
  chunk(c, "CMAP", cmap(2));
  // A repeat of 5 bytes for a row of 2, then a literal of 4 bytes: neither may write past
  // the plane row; each row is filled by its first packet.
  chunk(c, "BODY", Bytes{0xFC, 0xFF, 0x03, 0x00, 0xFF, 0x00, 0xFF});
  Image* image = read(Read_IFF_Image, write("a.iff", ilbm(c)));
  ASSERT_NE(image, nullptr);
  for (int x = 0; x < 16; x++) EXPECT_EQ(index_at(image, x, 0), 1) << x;
  // The literal holds 00 FF 00 FF and the row takes the first two bytes. What is left of the first
  // packet must be dropped: carried over, its surplus 0xFF bytes would turn these eight pixels
  // into ones.
  for (int x = 0; x < 8; x++) EXPECT_EQ(index_at(image, x, 1), 0) << x;
  for (int x = 8; x < 16; x++) EXPECT_EQ(index_at(image, x, 1), 1) << x;
  Destroy_Image(image);
}

}  // namespace
