#pragma once
// The scene of the current frame, filled by the parser and read by the renderer.
#include <cstdint>

#include "core/colour.h"

struct Camera;
struct SceneObject;
struct LightSource;
struct Glow;
struct Media;
struct Fog;
struct Rainbow;
struct Skysphere;

struct FrameRecord {
  Camera* camera;
  int screen_height;
  int screen_width;
  int light_count;
  LightSource* light_sources;
  Glow* glows;
  int glow_count;
  SceneObject* objects;
  double atmosphere_ior;
  double atmosphere_dispersion;
  double antialias_threshold;
  Colour background;
  Colour ambient_light;
  Colour irid_wavelengths;
  Media* atmosphere_media;
  Fog* fogs;
  Rainbow* rainbows;
  Skysphere* sky_sphere;
  uint8_t display_bits;
};

extern FrameRecord Frame;
