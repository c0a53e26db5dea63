/*
 * Turns the image statements of a scene into image records held by a pigment, a normal, a pattern
 * or a texture. Parse_Image_Spec supplies the image, either from a file or by rendering a pigment,
 * and the body parsers then read options until a token they do not take, which they put back.
 * Files decoded during a parse are kept in a shared list, so that a second use with the same
 * decoding settings shares the picture. That list holds its own user of each picture and has to be
 * released or forgotten between parses.
 */
#include "parser/image_statements.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/user_abort.h"
#include "image/image_file.h"
#include "image/image_reader.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/nesting_checks.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/strings.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/normal.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

constexpr int LEVEL_010 = 10;
constexpr int LEVEL_030 = 30;
constexpr int LEVEL_060 = 60;
constexpr int OLD_ORIENTATION_LEVEL = 150;
constexpr int ROWS_PER_ABORT_TEST = 16;

// The integer part of a value, held to the int range.
int int_part(double v) {
  // NaN has to be caught first because it fails both range tests below, and converting it or an
  // out-of-range double to int is undefined.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}

// A palette channel from a 0..1 amount.
uint16_t palette_channel(double value) {
  // The fraction is dropped, so 0.5 gives 127. Amounts above 1 are not cut at 255 but at the
  // channel's 16-bit limit: 2.0 gives 510. Negative amounts and NaN give 0.
  const double v = std::trunc(value * 255.0);
  if (!(v > 0.0)) return 0;
  return v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}

// Stores the pointer as it is, so the pattern takes over the caller's hold on the image.
void attach_image(TPATTERN* tpat, uint16_t kind, Image* image) {
  tpat->type = kind;
  tpat->Vals.image = image;
}

// A picture decoded in this parse, with what its decoding depended on.
struct DecodedPicture {
  int kind;
  int decoding;  // the option bits the readers look at
  // The product of display gamma and gamma exponent at decoding time; a lookup has to match it
  // exactly.
  double screen_gamma;
  std::string name;
  Image* picture;  // one user held by this list
};
std::vector<DecodedPicture> decoded_pictures;

// The reader of a file kind.
void read_image_file(Image* image, int kind, const char* name) {
  switch (kind) {
    case IMAGE_IFF: Read_IFF_Image(image, name); break;
    case IMAGE_TGA: Read_Targa_Image(image, name); break;
    case IMAGE_PPM: Read_PPM_Image(image, name); break;
    case IMAGE_PGM: Read_PGM_Image(image, name); break;
    case IMAGE_SYS: Read_BMP_Image(image, name); break;
    default: Read_PNG_Image(image, name); break;
  }
}

// `pattern` width, height { [hf_gray_16] pigment }: a pigment rendered into the image.
void parse_pattern_image(Image* image) {
  Check_Unofficial_Version(LEVEL_030);
  // A rendered image passes as a TGA file, which lets it through the file-kind test at the end of
  // Parse_Image_Spec wherever TGA is accepted.
  image->file_kind = IMAGE_TGA;
  const double width = Parse_Float();
  Skip_Optional_Comma();
  const double height = Parse_Float();
  Expect_Open_Brace();
  bool grey_16 = false;
  Get_Token();
  if (CurrentToken.Token_Id == HF_GRAY_16_TOKEN) grey_16 = true;
  else Unget_Token();
  Pigment* pigment = Create_Pigment();
  {
    // The pigment may hold pattern images in turn.
    const Pattern_Nesting_Scope nesting("pattern");
    Parse_Pigment_Body(&pigment);
  }
  Expect_Close_Brace();
  Post_Pigment(pigment);
  // Sizes are checked before any row is made: a size below one pixel has nothing to render.
  const double w = std::trunc(width), h = std::trunc(height);
  // Negated comparisons also refuse a NaN. A size of 0.9 has already been truncated to 0 and stops
  // here.
  if (!(w >= 1.0) || !(h >= 1.0)) Fatal_Error("Image file has a dimension of 0.");
  // The doubles are bounded first so that the conversions to long long stay in range.
  if (w > static_cast<double>(IMAGE_MAX_PIXELS) || h > static_cast<double>(IMAGE_MAX_PIXELS) ||
      !Image_Set_Size(image, static_cast<long long>(w), static_cast<long long>(h)))
    Fatal_Error("Image file is too large.");
  // These sizes keep a fraction given in the scene, while the size passed to Image_Set_Size was
  // truncated.
  image->width = static_cast<float>(width);
  image->height = static_cast<float>(height);
  render_pattern_image(image, pigment, grey_16);
  // The pigment is needed just to fill the rows; the image keeps no link to it.
  Destroy_Pigment(pigment);
}

// Writing the test as a negation sends NaN to 0 along with the negative values.
uint8_t clamp_byte(double v) {
  if (!(v > 0.0)) return 0;
  return v >= 255.0 ? 255 : static_cast<uint8_t>(v);
}

// Peeks at one token at a time and puts it back, so the first token that cannot start an
// expression is left for the file kind. Each value found before it is read as a vector, warned
// about and dropped.
void skip_old_orientation() {
  for (;;) {
    Get_Token();
    const bool value = Token_Starts_Expression();
    Unget_Token();
    if (!value) return;
    Parse_Warning(OLD_ORIENTATION_LEVEL, "Old style orientation vector or map type not supported.  Ignoring value.");
    Vector dropped;
    Parse_Vector(dropped);
  }
}

// filter or transmit of an image_map: `all` value, or a palette index and a value.
void parse_palette_amount(Image* image, bool filter) {
  Get_Token();
  if (CurrentToken.Token_Id == ALL_TOKEN) {
    const double value = Parse_Float();
    (filter ? image->filter_all : image->transmit_all) = value;
    // Without a palette the loop does not run and the amount is kept in filter_all or transmit_all
    // alone. With one, it is also written into each entry, so a later single-entry amount
    // overrides it.
    for (int i = 0; image->palette != nullptr && i < image->colours; i++)
      (filter ? image->palette[i].Filter : image->palette[i].Transmit) = palette_channel(value);
    return;
  }
  Unget_Token();
  const double index = Parse_Float();
  Skip_Optional_Comma();
  const double value = Parse_Float();
  if (image->palette == nullptr)
    Keyword_Conflict_Error(filter ? "filter" : "transmit",
                           filter ? "images without a color palette" : "non color-mapped image");
  // The small addition lets a value just short of a whole number count as that number: 2.995 gives
  // entry 3, while 2.9 still gives entry 2.
  const double entry = std::trunc(index + 0.01);
  // A negative register is as far out of range as one past the end.
  if (!(entry >= 0.0) || entry >= image->colours)
    Fatal_Error(filter ? "FILTER color register value out of range." : "TRANSMIT color register value out of range.");
  (filter ? image->palette[static_cast<int>(entry)].Filter : image->palette[static_cast<int>(entry)].Transmit) =
      palette_channel(value);
}

// The options every image body shares; false for a token that is none of them (left as
// the current token).
bool parse_common_option(Image* image, bool alpha_allowed) {
  switch (CurrentToken.Token_Id) {
    case INTERPOLATE_TOKEN: image->interpolate = int_part(Parse_Float()); return true;
    case MAP_TYPE_TOKEN: image->map_type = int_part(Parse_Float()); return true;
    case ONCE_TOKEN: image->once = 1; return true;
    case USE_COLOUR_TOKEN: image->use = USE_COLOUR; return true;
    case USE_INDEX_TOKEN: image->use = USE_INDEX; return true;
    case USE_ALPHA_TOKEN:
      // The token stays current, so the caller puts it back, ends its options and meets it again
      // where it expects the closing brace.
      if (!alpha_allowed) return false;
      image->use = USE_ALPHA;
      return true;
    default: return false;
  }
}

}  // namespace

// The mask does two jobs: its kind bits say which files the caller takes, and its other bits steer
// the reading. The image created first is kept for a pattern image; for a file it is replaced by
// one that shares the decoded picture.
Image* Parse_Image_Spec(int accepted) {
  Image* image = Create_Image();
  image->accepted = accepted;
  if (accepted & IMAGE_OLD_ORIENTATION) skip_old_orientation();

  Get_Token();
  int kind = 0;
  switch (CurrentToken.Token_Id) {
    case IFF_TOKEN: kind = IMAGE_IFF; break;
    case TGA_TOKEN: kind = IMAGE_TGA; break;
    case PPM_TOKEN: kind = IMAGE_PPM; break;
    case PGM_TOKEN: kind = IMAGE_PGM; break;
    case SYS_TOKEN: kind = IMAGE_SYS; break;
    case PNG_TOKEN: kind = IMAGE_PNG; break;
    case GIF_TOKEN:
    case POT_TOKEN:
      Fatal_Error("Support for GIF and POT images has been removed.  Convert such images to PNG.");
    case PATTERN_TOKEN: parse_pattern_image(image); break;
    default: Expected_Error("map file spec");
  }
  // The kind is still 0 after a pattern image, which is complete already and skips the file
  // lookup.
  if (kind != 0) {
    char* name = Parse_String();
    // The name is copied so that the parser's string can be freed before the file is read.
    const std::string file = name;
    MEM_FREE(name);
    // Only these mask bits take part in the lookup, so callers with different masks can share a
    // picture as long as these bits agree.
    const int decoding = accepted & (IMAGE_GAMMA_CORRECT | IMAGE_GREY_16);
    const double screen_gamma = Options.Display_Gamma * Options.Gamma_Exponent;
    Image* picture = nullptr;
    for (const DecodedPicture& d : decoded_pictures)
      if (d.kind == kind && d.decoding == decoding && d.screen_gamma == screen_gamma && d.name == file)
        picture = d.picture;
    if (picture == nullptr) {
      picture = Create_Image();
      // The entry goes in before the file is read, so the list already holds the picture during
      // decoding. The mask and kind are set on the picture before the reader is called with it.
      decoded_pictures.push_back({kind, decoding, screen_gamma, file, picture});
      picture->accepted = accepted;
      picture->file_kind = kind;
      read_image_file(picture, kind, file.c_str());
    }
    Destroy_Image(image);
    image = Image_Of_Same_Picture(picture);
    // The shared picture may have been decoded for a caller with another mask, so this caller's
    // own mask is set on the new image.
    image->accepted = accepted;
  }
  if (image->width == 0.0f || image->height == 0.0f) Fatal_Error("Image file has a dimension of 0.");
  // File kinds are single bits of the mask, so one AND decides. A shared picture is tested again
  // for each caller.
  if ((image->file_kind & accepted) == 0) Fatal_Error("File type not supported here.");
  return image;
}

void Release_Decoded_Images() {
  // Cleared first: a fatal error while releasing must not release them again.
  std::vector<DecodedPicture> pictures;
  pictures.swap(decoded_pictures);
  // Gives up the list's own user of each picture; the images in the scene were made separately by
  // Image_Of_Same_Picture.
  for (const DecodedPicture& d : pictures) Destroy_Image(d.picture);
}

// Drops the pointers without touching the pictures, unlike Release_Decoded_Images, because blocks
// left by a stopped run are no longer this list's to destroy.
void Forget_Decoded_Images() { decoded_pictures.clear(); }

void render_pattern_image(Image* image, const Pigment* pigment, bool grey_16) {
  const int w = image->iwidth, h = image->iheight;
  image->colours = 0;
  image->palette = nullptr;
  Image_Alloc_Colour_Rows(image, !grey_16, "pattern image line");
  for (int i = 0; i < h; i++) {
    // A single row or column is sampled at the middle of the range.
    const double y = h > 1 ? 1.0 - static_cast<double>(i) / (h - 1) : 0.5;
    unsigned char** row = image->rows + 4 * i;
    for (int j = 0; j < w; j++) {
      const double x = w > 1 ? static_cast<double>(j) / (w - 1) : 0.5;
      Colour c;
      Make_ColourA(c, 0, 0, 0, 0, 0);
      Compute_Pigment(c, pigment, Vector{{x, y, 0.0}}, nullptr);
      if (grey_16) {
        // The red channel alone carries the height, split into a high and a low byte: 0.5 gives
        // 32767, stored as 127 and 255. This branch leaves row[3] alone, matching the flag given
        // when the rows were allocated.
        double v = std::trunc(static_cast<double>(c[pRED]) * 65535.0);
        v = v < 0.0 ? 0.0 : (v > 65535.0 ? 65535.0 : v);
        const int g = static_cast<int>(v);
        row[0][j] = static_cast<unsigned char>(g >> 8);
        row[1][j] = static_cast<unsigned char>(g & 0xFF);
        row[2][j] = 0;
      } else {
        row[0][j] = clamp_byte(std::trunc(c[pRED] * 255.0));
        row[1][j] = clamp_byte(std::trunc(c[pGREEN] * 255.0));
        row[2][j] = clamp_byte(std::trunc(c[pBLUE] * 255.0));
        row[3][j] = clamp_byte(std::trunc(c[pTRANSM] * 255.0));
      }
    }
    // An abort is tested and a dot shown after each block of 16 lines, so an image of fewer lines
    // finishes without either.
    if ((i + 1) % ROWS_PER_ABORT_TEST == 0) {
      Win_Test_Abort(0);
      Check_User_Abort(0);
      Status_Info(".");
      // The count is raised before the test, so the line breaks after 79 dots.
      if (++ProgressDotColumn > 78) {
        ProgressDotColumn = 0;
        Status_Info("\n");
      }
    }
  }
}

void Parse_Image_Map(Pigment* pigment) {
  Expect_Open_Brace();
  Image* image = Parse_Image_Spec(IMAGE_MAP_TYPES);
  // Set before the options are read, so that a use_index among them can still override it.
  image->use = USE_COLOUR;
  for (;;) {
    Get_Token();
    if (parse_common_option(image, false)) continue;
    const int id = CurrentToken.Token_Id;
    // The words filter and transmit arrive as a colour keyword; Function_Id tells which one was
    // written.
    if (id == COLOUR_KEY_TOKEN) {
      const int fid = CurrentToken.Function_Id;
      if (fid != FILTER_TOKEN && fid != TRANSMIT_TOKEN) Expected_Error("filter or transmit");
      parse_palette_amount(image, fid == FILTER_TOKEN);
      // Set for transmit as well as for filter, whatever the amount.
      pigment->flags |= HAS_FILTER;
      continue;
    }
    if (id == FREQUENCY_TOKEN) {
      Check_Unofficial_Version(LEVEL_060);
      pigment->frequency = static_cast<float>(Parse_Float());
      continue;
    }
    if (id == PHASE_TOKEN) {
      Check_Unofficial_Version(LEVEL_060);
      pigment->phase = static_cast<float>(Parse_Float());
      continue;
    }
    Unget_Token();
    break;
  }
  // The pattern kind and image are set once the options have been read, so until then the pigment
  // keeps its earlier pattern.
  attach_image(pigment, BITMAP_PATTERN, image);
  Expect_Close_Brace();
}

void Parse_Bump_Map(Tnormal* normal) {
  Expect_Open_Brace();
  Image* image = Parse_Image_Spec(IMAGE_MAP_TYPES);
  image->use = USE_COLOUR;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == BUMP_SIZE_TOKEN) {
      normal->amount = static_cast<float>(Parse_Float());
      continue;
    }
    if (parse_common_option(image, false)) continue;
    Unget_Token();
    break;
  }
  attach_image(normal, BITMAP_PATTERN, image);
  Expect_Close_Brace();
}

void Parse_Image_Pattern(TPATTERN* pattern) {
  Check_Unofficial_Version(LEVEL_010);
  Expect_Open_Brace();
  Image* image = Parse_Image_Spec(IMAGE_MAP_TYPES);
  image->use = USE_COLOUR;
  for (;;) {
    Get_Token();
    // Passing true here is what makes use_alpha an option of image_pattern; the other bodies pass
    // false.
    if (parse_common_option(image, true)) continue;
    Unget_Token();
    break;
  }
  attach_image(pattern, IMAGE_PATTERN, image);
  Expect_Close_Brace();
}

Texture* Parse_Material_Map() {
  // Lives until the function returns, so it covers the textures read below, which may hold
  // material maps of their own.
  const Pattern_Nesting_Scope nesting("material_map");
  Texture* texture = Create_Texture();
  texture->type = BITMAP_PATTERN;
  Expect_Open_Brace();
  Image* image = Parse_Image_Spec(MATERIAL_MAP_TYPES);
  image->use = USE_INDEX;
  texture->Vals.image = image;
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    // Just these three shared options are let through. A use_color or use_index ends the loop
    // instead, and so leaves the index use set above unchanged.
    if (id == INTERPOLATE_TOKEN || id == MAP_TYPE_TOKEN || id == ONCE_TOKEN) {
      parse_common_option(image, false);
      continue;
    }
    Unget_Token();
    break;
  }
  // The tail pointer appends each material in written order without walking the list, and
  // material_count grows with it.
  Texture* last = nullptr;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id != TEXTURE_TOKEN) {
      Unget_Token();
      break;
    }
    Expect_Open_Brace();
    Texture* material = Parse_Texture_Body();
    Expect_Close_Brace();
    if (last == nullptr) texture->materials = material;
    else last->next_material = material;
    last = material;
    texture->material_count++;
  }
  if (texture->material_count == 0) {
    // The token that ended the loop is read again so that it is the current one when the error is
    // raised.
    Get_Token();
    Expected_Token_Error(TEXTURE_TOKEN);
  }
  // Checked after the materials are linked in, because the depth depends on them.
  Check_Pattern_Nesting(Texture_Nesting(texture));
  Expect_Close_Brace();
  return texture;
}
