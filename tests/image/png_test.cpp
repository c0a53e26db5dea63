/*
 * Checks the PNG file handle from three sides: its chunks parsed from the raw bytes, its rows
 * decoded by the PNG library, and its own read back. A test sets the global Options, opens a
 * handle, writes lines of a computed picture, closes the handle and then inspects the file; the
 * flush test also looks while the file is still open. Tests of continued renders stop part-way,
 * reopen the file for appending and compare the result byte for byte with a file written in one
 * go. The options and the scene name have to be set before the open they are meant for.
 */
#include "image/png.h"

#include <csetjmp>
#include <map>

#include "image_test_support.h"

namespace image_test {
namespace {

// type is the four-letter name and data the payload alone, without the length in front and the
// checksum behind.
struct Chunk {
  std::string type;
  Bytes data;
};

// The cast on the top byte keeps a value of 0x80 or more from being shifted into the sign bit of
// an int; the lower three fit an int as they are. Example: 0, 0, 177, 143 gives 177 * 256 + 143 =
// 45455.
uint32_t be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The chunks of a PNG file, read from the bytes.
std::vector<Chunk> chunks_of(const Bytes& b) {
  std::vector<Chunk> out;
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test has to come first, as the comparison reads eight bytes of b. A file without the
  // signature gives an empty list.
  if (b.size() < 8 || !std::equal(signature.begin(), signature.end(), b.begin())) return out;
  size_t i = 8;
  // Twelve bytes are the least a chunk takes: length, type and checksum of four bytes each, around
  // no data.
  while (i + 12 <= b.size()) {
    const uint32_t length = be32(&b[i]);
    // A last chunk that runs past the end of the file is left out and the ones before it are kept,
    // so an interrupted file can still be listed. Checksums are not compared.
    if (i + 12 + length > b.size()) break;
    out.push_back({std::string(b.begin() + i + 4, b.begin() + i + 8), Bytes(b.begin() + i + 8, b.begin() + i + 8 + length)});
    i += 12 + length;
  }
  return out;
}

// The pointer is to the first match inside the caller's vector, so it lasts as long as that vector
// stays unchanged; null means that no such chunk exists.
const Chunk* find_chunk(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks)
    if (c.type == type) return &c;
  return nullptr;
}

// Rows as the PNG library decodes them (raw samples, no transformation), until the data
// ends or fails.
struct Decoded {
  // A colour type of -1 tells a header that was not read from grey, which is 0.
  int width = 0, height = 0, depth = 0, colour_type = -1;
  std::vector<Bytes> rows;
  // Set when the library raised an error; a file that can't be opened leaves it false, with no
  // rows.
  bool error = false;
};
// The library requires that an error handler does not return, so this jumps to the setjmp in
// decode.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// A row is stored once png_read_row has returned, so after an error the rows decoded up to then
// are still there beside error = true. Chunks that follow the image data are not examined.
Decoded decode(const std::string& name) {
  Decoded d;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  png_infop info = png_create_info_struct(png);
  static Bytes row;  // outlives a jump
  if (setjmp(png_jmpbuf(png))) {
    d.error = true;
  } else {
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = static_cast<int>(png_get_image_width(png, info));
    d.height = static_cast<int>(png_get_image_height(png, info));
    d.depth = png_get_bit_depth(png, info);
    d.colour_type = png_get_color_type(png, info);
    row.assign(png_get_rowbytes(png, info), 0);
    for (int y = 0; y < d.height; y++) {
      png_read_row(png, row.data(), nullptr);
      d.rows.push_back(row);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return d;
}

class PngTest : public HandleTest {};

TEST_F(PngTest, SamplePackingByBitsPerColour) {
  struct Case {
    int bits;
    float c, t;
    Bytes rgba;  // red, green, blue and alpha samples of one pixel
  };
  // Halves are truncated: 0.5 * 255 = 127.5 gives 127 and 0.5 * 65535 gives 32767 = 0x7FFF. At 12
  // bits the low colour byte is 0xFF & 0xF0 = 0xF0, while alpha is 65535 - 32767 = 0x8000, whose
  // low byte takes 0x8000 >> 12 = 8.
  const Case cases[] = {
      {5, 1.0f, 0.0f, {255, 255, 255, 255}},
      // v = 127 = 0b01111111: (127 & 0xF8) | (127 >> 5) = 123; alpha 255 - 127 = 128 -> 128 | 4 = 132.
      {5, 0.5f, 0.5f, {123, 123, 123, 132}},
      {6, 0.5f, 0.0f, {125, 125, 125, 255}},  // (127 & 0xFC) | (127 >> 6)
      {7, 0.5f, 0.0f, {126, 126, 126, 255}},  // (127 & 0xFE) | (127 >> 7)
      {8, 0.5f, 0.25f, {127, 127, 127, 255 - 63}},
      // 16-bit samples: colours keep only the top bits of the low byte, alpha refills them.
      {12, 1.0f, 0.0f, {0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xFF}},
      {12, 0.5f, 0.5f, {0x7F, 0xF0, 0x7F, 0xF0, 0x7F, 0xF0, 0x80, 0x08}},
      {9, 0.5f, 0.0f, {0x7F, 0x80, 0x7F, 0x80, 0x7F, 0x80, 0xFF, 0xFF}},  // alpha: 0x80 | (65535 >> 9)
      {15, 0.5f, 0.0f, {0x7F, 0xFE, 0x7F, 0xFE, 0x7F, 0xFE, 0xFF, 0xFF}},
      {16, 0.5f, 0.0f, {0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Row row = {rgb(c.c, c.c, c.c, c.t)};
    // Eight bytes hold the longest pixel, four samples of two bytes. The filler 0xAA makes a byte
    // that was not written stand out.
    Bytes out(8, 0xAA);
    const long n = PNG_Pack_Row(row.data(), 1, c.bits, false, true, out.data());
    ASSERT_EQ(n, static_cast<long>(c.rgba.size()));
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, c.rgba);
  }
  // Grey: 0.30 red + 0.59 green + 0.11 blue; white stays white.
  Row row = {rgb(1, 0, 0), rgb(1, 1, 1)};
  Bytes out(4, 0);
  EXPECT_EQ(PNG_Pack_Row(row.data(), 2, 8, true, false, out.data()), 2);
  // 0.30 * 255 = 76.5 is cut to 76; with 16-bit samples 0.30 * 65535 = 19660.5 is cut to 19660,
  // stored high byte first.
  EXPECT_EQ(out[0], 76);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(PNG_Pack_Row(row.data(), 2, 16, true, false, out.data()), 4);
  EXPECT_EQ(out, (Bytes{19660 >> 8, 19660 & 0xFF, 255, 255}));
}

TEST_F(PngTest, HeaderChunks) {
  struct Case {
    const char* what;
    int bits;
    uint32_t flags;
    unsigned gamma_flags;
    int first_line;
    int depth, colour_type;
    Bytes sbit;
    int gamma;  // 0: no gAMA
  };
  // Colour types are 0 for grey, 2 for RGB and 6 for RGB with alpha. Above 8 bits the samples take
  // 16 bits, and sBIT records the real number. gAMA holds the gamma times 100000, so 1 / 2.2 is
  // 45455.
  const Case cases[] = {
      {"default", 8, 0, IMAGE_GAMMA_DISPLAY, 0, 8, 2, {8, 8, 8}, 45455},
      {"5 bits", 5, 0, IMAGE_GAMMA_DISPLAY, 0, 8, 2, {5, 5, 5}, 45455},
      {"12 bits with alpha", 12, OPT_OUTPUT_ALPHA, IMAGE_GAMMA_DISPLAY, 0, 16, 6, {12, 12, 12, 12}, 45455},
      {"grey height data", 8, OPT_HF_GRAY_16, IMAGE_GAMMA_LINEAR, 0, 8, 0, {8}, 100000},
      {"grey 16 bits", 16, OPT_HF_GRAY_16, IMAGE_GAMMA_LINEAR, 0, 16, 0, {16}, 100000},
      {"no gamma kind", 8, 0, 0, 5, 8, 2, {8, 8, 8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options.Bits_Per_Colour = c.bits;
    // Both flags are cleared before the case adds its own, so nothing carries over from the case
    // before.
    Options.OptionFlags = (OPTION_FLAGS_DEFAULT & ~(OPT_OUTPUT_ALPHA | OPT_HF_GRAY_16)) | c.flags;
    Options.First_Line = c.first_line;
    ImageFileHandle* h = make(Get_PNG_File_Handle);
    h->flags = c.gamma_flags;
    Picture p = test_picture(4, 8, true);
    ASSERT_EQ(open(h, path("h.png"), 4, 8, IMAGE_WRITE), 1);
    write_lines(h, p, c.first_line, 8 - c.first_line);
    h->Close_File(h);
    const std::vector<Chunk> chunks = chunks_of(file_bytes(path("h.png")));
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].type, "IHDR");
    const Bytes& ihdr = chunks[0].data;
    EXPECT_EQ(be32(&ihdr[0]), 4u);
    EXPECT_EQ(be32(&ihdr[4]), 8u);
    EXPECT_EQ(ihdr[8], c.depth);
    EXPECT_EQ(ihdr[9], c.colour_type);
    EXPECT_EQ(ihdr[12], 0) << "not interlaced";
    const Chunk* sbit = find_chunk(chunks, "sBIT");
    ASSERT_NE(sbit, nullptr);
    EXPECT_EQ(sbit->data, c.sbit);
    const Chunk* gama = find_chunk(chunks, "gAMA");
    if (c.gamma == 0) {
      EXPECT_EQ(gama, nullptr);
    } else {
      ASSERT_NE(gama, nullptr);
      EXPECT_EQ(be32(gama->data.data()), static_cast<uint32_t>(c.gamma));
    }
    const Chunk* offs = find_chunk(chunks, "oFFs");
    if (c.first_line == 0) {
      EXPECT_EQ(offs, nullptr);
    } else {
      ASSERT_NE(offs, nullptr);
      // oFFs is a 4-byte x, a 4-byte y and a unit byte, where 0 means pixels: here x is 0 and y
      // the first line.
      EXPECT_EQ(offs->data, (Bytes{0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(c.first_line), 0}));
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    // An extra check for machines that have the tool; the checks above do not depend on it.
    if (have_tool("pngcheck")) {
      ToolResult check = run_tool("pngcheck -q " + path("h.png"));
      EXPECT_EQ(check.status, 0) << check.output;
    }
  }
}

TEST_F(PngTest, PixelsDecodeWithThePngLibrary) {
  Options.OptionFlags |= OPT_OUTPUT_ALPHA;
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  Picture p = test_picture(9, 5, true);
  write_picture(h, path("px.png"), p);
  Decoded d = decode(path("px.png"));
  ASSERT_FALSE(d.error);
  ASSERT_EQ(d.rows.size(), 5u);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 9; x++) {
      EXPECT_EQ(d.rows[y][4 * x], level(x, y, pRED));
      EXPECT_EQ(d.rows[y][4 * x + 1], level(x, y, pGREEN));
      EXPECT_EQ(d.rows[y][4 * x + 2], level(x, y, pBLUE));
      EXPECT_EQ(d.rows[y][4 * x + 3], 255 - level(x, y, pTRANSM));
    }
  if (have_tool("identify")) {
    EXPECT_EQ(run_tool("identify -format '%w %h' " + path("px.png")).output, "9 5");
  }

  // Our own read back.
  ReadBack r = read_back(h, path("px.png"));
  ASSERT_EQ(r.lines, (std::vector<int>{0, 1, 2, 3, 4}));
  for (int y = 0; y < 5; y++) {
    expect_picture_line(r.rows[y], y, "read back");
    for (int x = 0; x < 9; x++) EXPECT_EQ(stored(r.rows[y][x][pTRANSM]), level(x, y, pTRANSM));
  }
  EXPECT_EQ(r.last, 0);
  // This test asks for no append, yet the message is expected: reading a finished file back
  // reports it too.
  EXPECT_NE(captured().status.find("\nResuming interrupted trace from "), std::string::npos);
}

TEST_F(PngTest, InterruptedFileKeepsEveryWrittenRowAndContinuesToTheSameFile) {
  const int w = 320, ht = 100, k = 37;
  // The unbuffered pass has to come first, because the buffering flag is set for the second pass
  // and not cleared again.
  for (int buffer : {0, 65536}) {
    SCOPED_TRACE(buffer);
    if (buffer > 0) Options.OptionFlags |= OPT_BUFFER_OUTPUT;
    Picture p = test_picture(w, ht);
    ImageFileHandle* h = make(Get_PNG_File_Handle);
    write_picture(h, path("whole.png"), p, buffer);
    ASSERT_EQ(open(h, path("Scene.png"), w, ht, IMAGE_WRITE, buffer), 1);
    write_lines(h, p, 0, k);
    h->Close_File(h);

    // No end chunk; the library decodes the k rows and then fails for want of data.
    const std::vector<Chunk> chunks = chunks_of(file_bytes(path("Scene.png")));
    EXPECT_EQ(find_chunk(chunks, "IEND"), nullptr);
    Decoded d = decode(path("Scene.png"));
    EXPECT_TRUE(d.error);
    ASSERT_EQ(static_cast<int>(d.rows.size()), k);
    for (int y = 0; y < k; y++)
      for (int x = 0; x < w; x++) ASSERT_EQ(d.rows[y][3 * x], level(x, y, pRED));

    // For the handle's own reader the missing end is no error: it gives the 37 written rows and
    // then a last result of 0.
    ReadBack r = read_back(h, path("Scene.png"));
    ASSERT_EQ(static_cast<int>(r.lines.size()), k);
    EXPECT_EQ(r.lines.back(), k - 1);
    EXPECT_EQ(r.last, 0);

    Options.Scene_Name[0] = '\0';
    // The temporary file of the append is named after the scene, Scene.tpn here, and must be gone
    // by the time open returns.
    std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "Scene");
    ASSERT_EQ(open(h, path("Scene.png"), w, ht, IMAGE_APPEND, buffer), 1);
    EXPECT_FALSE(std::filesystem::exists(path("Scene.tpn")));
    write_lines(h, p, k, ht - k);
    h->Close_File(h);
    // Equal bytes ask for more than equal pixels: the compressed data and the chunk borders must
    // also come out as in a single run.
    EXPECT_EQ(file_bytes(path("Scene.png")), file_bytes(path("whole.png")));
    if (have_tool("pngcheck")) {
      EXPECT_EQ(run_tool("pngcheck -q " + path("Scene.png")).status, 0);
    }
  }
}

TEST_F(PngTest, FileClosedBeforeItsFirstRowContinues) {
  Picture p = test_picture(7, 4);
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  write_picture(h, path("whole.png"), p);
  ASSERT_EQ(open(h, path("Scene.png"), 7, 4, IMAGE_WRITE), 1);
  h->Close_File(h);
  // A file with a header and no rows still opens; the reading just ends at once, and the append
  // then has to write all four rows.
  ReadBack r = read_back(h, path("Scene.png"));
  ASSERT_EQ(r.opened, 1);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.last, 0);
  std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "Scene");
  ASSERT_EQ(open(h, path("Scene.png"), 7, 4, IMAGE_APPEND), 1);
  write_lines(h, p, 0, 4);
  h->Close_File(h);
  EXPECT_EQ(file_bytes(path("Scene.png")), file_bytes(path("whole.png")));
}

TEST_F(PngTest, AppendTakesTheSampleFormatFromTheFile) {
  // Written as 12-bit grey with alpha; continued by a run whose options say 8-bit RGB.
  Options.Bits_Per_Colour = 12;
  Options.OptionFlags |= OPT_HF_GRAY_16 | OPT_OUTPUT_ALPHA;
  Picture p = test_picture(10, 6, true);
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  h->flags = IMAGE_GAMMA_LINEAR;
  write_picture(h, path("whole.png"), p);
  ASSERT_EQ(open(h, path("Scene.png"), 10, 6, IMAGE_WRITE), 1);
  write_lines(h, p, 0, 2);
  h->Close_File(h);

  // None of these settings agrees with the file any more. The append has to put Options back to
  // what the file holds, and the equal bytes at the end show that its linear gamma also wins over
  // the display gamma set here.
  Options.Bits_Per_Colour = 8;
  Options.OptionFlags &= ~(OPT_HF_GRAY_16 | OPT_OUTPUT_ALPHA);
  std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "Scene");
  h->flags = IMAGE_GAMMA_DISPLAY;
  ASSERT_EQ(open(h, path("Scene.png"), 10, 6, IMAGE_APPEND), 1);
  EXPECT_EQ(Options.Bits_Per_Colour, 12);
  EXPECT_NE(Options.OptionFlags & OPT_HF_GRAY_16, 0u);
  EXPECT_NE(Options.OptionFlags & OPT_OUTPUT_ALPHA, 0u);
  EXPECT_EQ(Options.Palette, 'G');
  write_lines(h, p, 2, 4);
  h->Close_File(h);
  EXPECT_EQ(file_bytes(path("Scene.png")), file_bytes(path("whole.png")));
}

TEST_F(PngTest, RegionRowsLandAtTheirLines) {
  Options.First_Line = 3;
  Picture p = test_picture(6, 8);
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  ASSERT_EQ(open(h, path("r.png"), 6, 8, IMAGE_WRITE), 1);
  write_lines(h, p, 3, 5);
  h->Close_File(h);
  Decoded d = decode(path("r.png"));
  ASSERT_FALSE(d.error);
  ASSERT_EQ(d.rows.size(), 8u);
  // Six pixels of three bytes make the 18 zero bytes; the file has its full height of 8 although
  // five lines were written.
  EXPECT_EQ(d.rows[2], Bytes(18, 0)) << "lines above the region are blank";
  for (int x = 0; x < 6; x++) EXPECT_EQ(d.rows[3][3 * x + 1], level(x, 3, pGREEN));
  ReadBack r = read_back(h, path("r.png"));
  EXPECT_EQ(r.lines.size(), 8u);
}

TEST_F(PngTest, DamagedFilesEndCleanlyOrStartANewFile) {
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  Picture p = test_picture(40, 30);
  write_picture(h, path("good.png"), p);
  const Bytes good = file_bytes(path("good.png"));

  EXPECT_EQ(read_back(h, path("none.png")).opened, 0);
  write_bytes(path("text.png"), Bytes{'P', '6', '\n', '1', ' ', '1', '\n'});
  EXPECT_EQ(read_back(h, path("text.png")).opened, 0);
  // Twenty bytes are the signature, the length and type of IHDR and its width, so the header
  // breaks off before the height.
  write_bytes(path("header.png"), Bytes(good.begin(), good.begin() + 20));
  EXPECT_EQ(read_back(h, path("header.png")).opened, 0);

  // Cut inside the image data, or its data damaged: the rows before end cleanly.
  for (size_t cut : {good.size() / 2, good.size() - 20}) {
    // Taking 20 bytes off removes the 12-byte end chunk and reaches 8 bytes into the chunk before
    // it, so even the smaller cut costs image data.
    write_bytes(path("cut.png"), Bytes(good.begin(), good.begin() + static_cast<long>(cut)));
    ReadBack r = read_back(h, path("cut.png"));
    EXPECT_EQ(r.opened, 1);
    EXPECT_EQ(r.last, 0);
    EXPECT_LT(r.lines.size(), 30u);
  }
  Bytes damaged = good;
  // XOR with a nonzero value changes each of the 16 bytes whatever it held. How many rows survive
  // is left open; the reading must just end with 0.
  for (size_t i = good.size() / 2; i < good.size() / 2 + 16; i++) damaged[i] ^= 0x5A;
  write_bytes(path("damaged.png"), damaged);
  ReadBack r = read_back(h, path("damaged.png"));
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.last, 0);
}

TEST_F(PngTest, PaletteFileIsNotContinued) {
  // A 2 x 1 palette image made with the library.
  FILE* f = std::fopen(path("pal.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The writing is done on the direct return; an error jumps back with a nonzero value, skips the
  // block and goes on to the clean-up below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0);
    png_color palette[2] = {{0, 0, 0}, {255, 0, 0}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    unsigned char row[2] = {0, 1};
    png_write_row(png, row);
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  EXPECT_EQ(read_back(h, path("pal.png")).opened, 0);

  // Appending to it fails and leaves it in place.
  const Bytes before = file_bytes(path("pal.png"));
  std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "Scene");
  EXPECT_EQ(open(h, path("pal.png"), 2, 1, IMAGE_APPEND), 0);
  // Close_File is called after the failed open too, and must leave the palette file's bytes as
  // they were.
  h->Close_File(h);
  EXPECT_EQ(file_bytes(path("pal.png")), before);
  EXPECT_FALSE(std::filesystem::exists(path("Scene.tpn")));
}

TEST_F(PngTest, AppendToAMissingFileIsFatal) {
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "Scene");
  const int code = run([&] { open(h, path("missing.png"), 2, 2, IMAGE_APPEND); });
  EXPECT_EQ(code, 1);
  EXPECT_NE(captured().fatal.find("\nError making temporary PNG file for continuing trace.\n"), std::string::npos);
}

TEST_F(PngTest, FlushDistance) {
  // Unbuffered, width 320: the rows go to disk every 20 rows (and at once at each line's
  // end the file is flushed).
  ImageFileHandle* h = make(Get_PNG_File_Handle);
  Picture p = test_picture(320, 45);
  ASSERT_EQ(open(h, path("f.png"), 320, 45, IMAGE_WRITE), 1);
  write_lines(h, p, 0, 19);
  // The 19 rows are still held by the compressor, so a second reader of the open file gets none.
  // After 41 rows it gets 40, and closing brings out the last one.
  EXPECT_EQ(decode(path("f.png")).rows.size(), 0u);
  write_lines(h, p, 19, 1);
  EXPECT_EQ(decode(path("f.png")).rows.size(), 20u);
  write_lines(h, p, 20, 21);
  EXPECT_EQ(decode(path("f.png")).rows.size(), 40u);
  h->Close_File(h);
  EXPECT_EQ(decode(path("f.png")).rows.size(), 41u);
}

}  // namespace
}  // namespace image_test
