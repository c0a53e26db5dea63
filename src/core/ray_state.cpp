/*
 * Starting values: an ordinary ray, no shadow test and no motion blur.
 */
#include "core/ray_state.h"

int ReflectedRayFlag = 0;
int ShadowRayFlag = 0;
int PhotonPassFlag = 0;
int ShadowTestActive = 0;
int CurrentTimeStep = 0;
int TimeStepCount = 1;
