#pragma once
// Post-processing effects that compute each pixel from the pixel at the same place, its
// per-pixel data, or a pigment evaluated over the image.
#include "image/post_process.h"

struct Pigment;

struct LimitBrightnessEffect : PostProcessEffect {
  double limit;
};
struct Spline;
struct CurvesEffect : PostProcessEffect {
  Spline* red;    // with mode 1, the one curve of every channel
  Spline* green;
  Spline* blue;
  int mode;       // 0: a curve per channel; 1: the red slot's curve for all three
};
struct StepsEffect : PostProcessEffect {
  Colour steps;  // per channel; filter and transmit are kept but not used
};
struct DepthEffect : PostProcessEffect {
  double range;
  double offset;
};
struct ClipColorsEffect : PostProcessEffect {
  Colour low;
  Colour high;
};
struct ColorMatrixEffect : PostProcessEffect {
  double matrix[9];  // row by row: red from 0..2, green from 3..5, blue from 6..8
};
// An effect that owns one pigment: the math effects (add, subtract, multiply, divide,
// exponent, min and max of the image and the pigment) and the patterned blur.
struct PigmentEffect : PostProcessEffect {
  Pigment* pigment;
};
using MathEffect = PigmentEffect;
struct StarsEffect : PostProcessEffect {
  double density;
  Colour low;
  Colour high;
};

PostProcessEffect* Create_Limit_Brightness_Effect();
PostProcessEffect* Create_Raw_Image_Effect();
PostProcessEffect* Create_Curves_Effect();
PostProcessEffect* Create_Steps_Effect();
PostProcessEffect* Create_Normal_Effect();
PostProcessEffect* Create_Depth_Effect();
PostProcessEffect* Create_Invert_Effect();
PostProcessEffect* Create_Clip_Colors_Effect();
PostProcessEffect* Create_Color_Matrix_Effect();
// Apply is left empty: the caller sets one of the operations below.
PostProcessEffect* Create_Math_Effect();
PostProcessEffect* Create_Stars_Effect();

// The seven operations of a math effect.
void Apply_Add_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                      UV_Vector**, int32_t**, int, int);
void Apply_Subtract_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                           UV_Vector**, int32_t**, int, int);
void Apply_Multiply_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                           UV_Vector**, int32_t**, int, int);
void Apply_Divide_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                         UV_Vector**, int32_t**, int, int);
void Apply_Exponent_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                           UV_Vector**, int32_t**, int, int);
void Apply_Min_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                      UV_Vector**, int32_t**, int, int);
void Apply_Max_Effect(PostProcessEffect*, Colour**, Colour**, double**, Colour**, Vector**, Vector**, Vector**,
                      UV_Vector**, int32_t**, int, int);

// Release of the effects that own one pigment (the math effects and patterned blur).
void Destroy_Effect_Pigment(PostProcessEffect* effect);
