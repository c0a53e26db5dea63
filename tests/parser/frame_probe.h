#pragma once
// Renders a scene text and records what the parse put in the frame, as the render loop
// sees it (at the first abort test of each frame's trace).
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/colour.h"
#include "core/vector.h"
#include "core/bbox.h"
#include "core/options.h"
#include "scene_host.h"

struct LightSeen {
  Vector center, points_at, direction, axis1, axis2;
  Colour colour;
  double radius, falloff, tightness, fade_distance, fade_power;
  int light_type, parallel, area_light, size1, size2, adaptive, jitter, track, orient, circular,
      orient_or_circular, media_attenuation, media_interaction, photon_area_light;
  bool has_looks_like, has_projected_through, has_grid, has_colour_map;
  int looks_like_type;
  uint32_t looks_like_flags;
  int looks_like_shadow_group;
  int32_t type;
  uint32_t flags;
  uint8_t photon_flags;
  float photon_spacing;
  int shadow_group;
  bool in_objects;  // the same record is on the frame's object list
  uint8_t groups[32];  // light-group membership
};

struct ObjectSeen {
  int32_t type;
  uint32_t flags;
  BBox bbox;
  std::string label;  // empty when none
  bool is_light;
  Vector light_center;
  uint8_t photon_flags;
  float photon_spacing;
  int light_group, shadow_group;
  int bound_count, clip_count;
  bool bound_is_clip;
  bool has_total_trans;
  double total_trans[4][4];
  const void* texture;  // identity only: the record may be gone after the render
  int reflection_samples;  // of the finish of the texture's first layer (-1: none)
  bool has_interior;
  int interior_hollow;
  float interior_ior;
  std::vector<ObjectSeen> children;  // of a compound object, in list order
};

struct FrameSeen {
  int frame_number;
  Camera camera;
  int light_count;
  std::vector<LightSeen> lights;  // in list order, newest first
  std::vector<ObjectSeen> objects;  // in list order, newest first
  Colour ambient_light, irid_wavelengths, background;
  int max_trace_level, max_intersections, number_of_waves;
  double adc_bailout;
  RadiositySettings radiosity;
  PhotonSettings photons;
  uint32_t option_flags;
  double gamma_exponent;
  char palette;
  int experimental_features;
  int time_step_count;
  double blur_clock_delta;
  int reflection_blur_max;
  double reflection_blur_max_adc;
  long live_blocks;
};

struct ProbeRun {
  RenderResult result;
  std::vector<FrameSeen> frames;
};

// Renders "scene.kln" holding the text at 2 x 2 pixels, output off, in a fresh folder;
// other files may be written beside it first.  Extra arguments follow.
ProbeRun Probe_Scene(const std::string& text, const std::vector<std::string>& extra = {},
                     const std::vector<std::pair<std::string, std::string>>& files = {});
// The first frame of a run that must succeed (a failure is recorded when it did not, or when
// no frame was traced).
FrameSeen Traced_Frame(const ProbeRun& run);
