/*
 * Defines the one shared frame record, which starts with null pointers and zero numbers.
 */
#include "core/frame.h"

FrameRecord Frame = {};
