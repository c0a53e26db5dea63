/*
 * Renders a scene in process and copies what the engine holds in its globals into plain records
 * while the trace is running. Probe_Scene aims the file-wide pointer at its result, hands
 * record_frame to the renderer as the abort-test hook, and clears the pointer when the render
 * returns. The hook walks the frame's light and object lists and turns each entry into values that
 * tests can read afterwards. Since the pointer and the engine state are global, probes have to run
 * one after another.
 */
#include "frame_probe.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/ray_state.h"
#include "parser/global_settings.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/texture.h"
#include "shading/trace_levels.h"
#include "shading/trace_services.h"

namespace {

// Null means no probe is running, and the hook then records nothing.
std::vector<FrameSeen>* seen = nullptr;

int list_length(const SceneObject* o) {
  int n = 0;
  for (; o != nullptr; o = o->Sibling) n++;
  return n;
}

LightSeen light_of(const LightSource* l) {
  // Zeroing first matters: the looks_like fields and in_objects are set only under a condition and
  // otherwise keep 0 or false.
  LightSeen s{};
  s.center = l->Center;
  s.points_at = l->Points_At;
  s.direction = l->Direction;
  s.axis1 = l->Axis1;
  s.axis2 = l->Axis2;
  s.colour = l->Colour;
  s.radius = l->Radius;
  s.falloff = l->Falloff;
  s.tightness = l->Tightness;
  s.fade_distance = l->Fade_Distance;
  s.fade_power = l->Fade_Power;
  s.light_type = l->Light_Type;
  s.parallel = l->Parallel;
  s.area_light = l->Area_Light;
  s.size1 = l->Area_Size1;
  s.size2 = l->Area_Size2;
  s.adaptive = l->Adaptive_Level;
  s.jitter = l->Jitter;
  s.track = l->Track;
  s.orient = l->Orient;
  s.circular = l->Circular;
  s.orient_or_circular = l->Orient_Or_Circular;
  s.media_attenuation = l->Media_Attenuation;
  s.media_interaction = l->Media_Interaction;
  s.photon_area_light = l->Photon_Area_Light;
  s.has_looks_like = l->Children != nullptr;
  if (l->Children != nullptr) {
    s.looks_like_type = l->Children->Type;
    s.looks_like_flags = l->Children->Flags;
    s.looks_like_shadow_group = l->Children->Shadow_Group;
  }
  s.has_projected_through = l->Projected_Through_Object != nullptr;
  s.has_grid = l->Light_Grid != nullptr;
  s.has_colour_map = l->Colour_Map != nullptr;
  s.type = l->Type;
  s.flags = l->Flags;
  s.photon_flags = l->Photon_Flags;
  s.photon_spacing = l->Photon_Spacing;
  s.shadow_group = l->Shadow_Group;
  // The size comes from the destination, so a light's membership array must hold at least the 32
  // bytes of groups.
  std::memcpy(s.groups, l->Light_Group_Membership, sizeof s.groups);
  // Compares addresses along the top-level list only, so a light found only inside a compound
  // object leaves in_objects false.
  for (const SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling)
    if (o == l) s.in_objects = true;
  return s;
}

ObjectSeen object_of(const SceneObject* o) {
  ObjectSeen s{};
  s.type = o->Type;
  s.flags = o->Flags;
  s.bbox = o->BBox;
  if (o->Label != nullptr) s.label = o->Label;
  s.is_light = (o->Type & LIGHT_SOURCE_OBJECT) != 0;
  if (s.is_light) s.light_center = static_cast<const LightSource*>(o)->Center;
  s.photon_flags = o->Photon_Flags;
  s.photon_spacing = o->Photon_Spacing;
  s.light_group = o->Light_Group;
  s.shadow_group = o->Shadow_Group;
  s.bound_count = list_length(o->Bound);
  s.clip_count = list_length(o->Clip);
  // Two empty lists are both null and would compare equal, so a list must exist before it counts
  // as shared.
  s.bound_is_clip = o->Bound != nullptr && o->Bound == o->Clip;
  s.has_total_trans = o->Total_Trans != nullptr;
  if (o->Total_Trans != nullptr) std::memcpy(s.total_trans, o->Total_Trans->Matrix, sizeof s.total_trans);
  s.texture = o->Texture;
  s.reflection_samples = o->Texture != nullptr && o->Texture->finish != nullptr ? o->Texture->finish->reflection_samples : -1;
  s.has_interior = o->Interior != nullptr;
  if (o->Interior != nullptr) {
    s.interior_hollow = o->Interior->hollow;
    s.interior_ior = o->Interior->ior;
  }
  // Calls itself for each child, so nested compounds come out as a tree with the list order kept
  // at every level.
  if (o->Type & COMPOUND_OBJECT)
    for (const SceneObject* c = static_cast<const CompoundObject*>(o)->Children; c != nullptr; c = c->Sibling)
      s.children.push_back(object_of(c));
  return s;
}

void record_frame() {
  if (seen == nullptr || Options.Stage != STAGE_RENDERING) return;
  // The abort test can fire many times in one frame, and only its first call is kept. Comparing
  // with the last record is enough as long as frames come one after another.
  if (!seen->empty() && seen->back().frame_number == Options.Frame_Number) return;
  FrameSeen f{};
  f.frame_number = Options.Frame_Number;
  if (Frame.camera != nullptr) f.camera = *Frame.camera;
  f.light_count = Frame.light_count;
  for (const LightSource* l = Frame.light_sources; l != nullptr; l = l->Next_Light_Source) f.lights.push_back(light_of(l));
  for (const SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) f.objects.push_back(object_of(o));
  f.ambient_light = Frame.ambient_light;
  f.irid_wavelengths = Frame.irid_wavelengths;
  f.background = Frame.background;
  f.max_trace_level = MaxTraceLevel;
  f.max_intersections = MaxIntersections;
  f.number_of_waves = Number_Of_Waves;
  f.adc_bailout = ADCBailout;
  f.radiosity = Options.Radiosity;
  f.photons = Options.Photons;
  f.option_flags = Options.OptionFlags;
  f.gamma_exponent = Options.Gamma_Exponent;
  f.palette = Options.Palette;
  f.experimental_features = Options.Experimental_Features;
  f.time_step_count = TimeStepCount;
  f.blur_clock_delta = Blur_Clock_Delta;
  f.reflection_blur_max = Reflection_Blur_Max;
  f.reflection_blur_max_adc = Reflection_Blur_Max_ADC;
  f.live_blocks = Mem_Live_Count();
  seen->push_back(f);
}

}  // namespace

ProbeRun Probe_Scene(const std::string& text, const std::vector<std::string>& extra,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  ScopedTempDir dir;
  dir.write("scene.kln", text);
  for (const auto& [name, body] : files) dir.write(name, body);
  ProbeRun run;
  // Must be set before the render starts and cleared before run goes out of scope, or the hook
  // would write through a stale pointer.
  seen = &run.frames;
  HostSettings settings;
  settings.on_abort_test = record_frame;
  std::vector<std::string> args = {"+Iscene.kln", "-F", "+W2", "+H2"};
  args.insert(args.end(), extra.begin(), extra.end());
  run.result = Render_In_Process(args, settings);
  seen = nullptr;
  return run;
}

FrameSeen Traced_Frame(const ProbeRun& run) {
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and cannot
  // be used in a function that returns one.
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  // front() on an empty vector is undefined, so the caller gets a blank record instead, after the
  // failure is logged.
  if (run.frames.empty()) {
    ADD_FAILURE() << "the frame was never traced\n" << run.result.messages;
    return FrameSeen{};
  }
  return run.frames.front();
}
