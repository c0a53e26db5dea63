#pragma once
// The static default colour maps of the patterns.
void Init_Default_Maps();
