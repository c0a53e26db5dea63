#pragma once
// Post-processing effects that compute each pixel from a window of pixels around it.
#include "image/post_effects.h"

// keyword convolution_matrix.
struct BlurMatrixEffect : PostProcessEffect {
  double* matrix;  // columns x rows values, row by row ("blur_matrix data"), or null
  double divisor;
  double level;
  int columns;
  int rows;
};
// keyword patterned_blur; the pigment gives the radius.
struct PatternBlurEffect : PigmentEffect {
  double amount;
  double count_offset;
  double sum_offset;
};
// The Gaussian window of soft_glow and cartoon, kept in the node while an Apply runs so
// that an interrupted run still frees it.
struct GaussianEffect : PostProcessEffect {
  double* weights;
};
struct SoftGlowEffect : GaussianEffect {
  double amount;
  double radius;
};
struct CartoonEffect : GaussianEffect {
  double* tones;  // hue and brightness of every source pixel while an Apply runs, or null
  double radius;
  double hue_tolerance;
  double brightness_tolerance;
};
struct FindEdgesEffect : PostProcessEffect {
  Pigment* pigment;  // the edge colour
  double depth_threshold;
  double normal_threshold;
  double colour_threshold;
  double radius;
  double contrast;
};

PostProcessEffect* Create_Blur_Matrix_Effect();
PostProcessEffect* Create_Pattern_Blur_Effect();
PostProcessEffect* Create_Soft_Glow_Effect();
PostProcessEffect* Create_Cartoon_Effect();
PostProcessEffect* Create_Find_Edges_Effect();
