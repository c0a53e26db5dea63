#pragma once
// The body of a glow: "{" colour, location, size, radius, fade_power, type, warps and
// transformations "}".  The glow starts from what the caller gave it (the defaults, or a
// light's colour and centre).
struct Glow;

void Parse_Glow_Body(Glow* glow);
