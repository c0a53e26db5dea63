#pragma once
// The image parts of the scene language: the file part of an image (Parse_Image_Spec) and
// the bodies of image_map, bump_map, image_pattern and material_map.
struct Image;
struct Pigment;
struct Texture;
struct TPATTERN;
struct Tnormal;

// Allowed-type masks of the callers.
constexpr int IMAGE_MAP_TYPES = 1533;      // image_map, bump_map, image_pattern
constexpr int MATERIAL_MAP_TYPES = 33277;  // material_map

// Reads the file kind and name (or a pattern image) and returns the new image, read.  A file
// that the scene uses again is not decoded again: the new image shares the picture.
Image* Parse_Image_Spec(int accepted);
// The pictures decoded in this parse: released when the parse ends, forgotten when a run
// starts (a run that was stopped left them to the final reclaim).
void Release_Decoded_Images();
void Forget_Decoded_Images();
// Fills a pattern image's rows with the pigment sampled over 0..1 in x and y (y upwards).
void render_pattern_image(Image* image, const Pigment* pigment, bool grey_16);

// "{ ... }" of an image_map, a bump_map and an image_pattern (each reads its own braces):
// the pattern becomes that kind and holds the new image.  An image it held before is the
// caller's to release; the frequency and phase defaults of each kind are the caller's too.
void Parse_Image_Map(Pigment* pigment);
void Parse_Bump_Map(Tnormal* normal);
void Parse_Image_Pattern(TPATTERN* pattern);
// "{ ... }" of a material_map (the word already read): a new material-map texture.
Texture* Parse_Material_Map();
