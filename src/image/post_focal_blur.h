#pragma once
// Depth of field over the finished image from its per-pixel depth.
#include "image/post_process.h"

struct FocalBlurEffect : PostProcessEffect {
  double focal_distance;  // Fp
  double focal_range;     // F
  double occlusion;       // K
  int max_blur;           // B, pixels
  double** weights;       // per-pixel weight sums while an Apply runs, or null
  int weight_rows;
};

PostProcessEffect* Create_Focal_Blur_Effect();
