#pragma once
// The bodies of the fog, rainbow and sky_sphere statements.  Each reads "{ ... }" (an
// identifier of its kind first gives a copy to start from) and returns the new record,
// which the caller owns.
struct Fog;
struct Rainbow;
struct Skysphere;

Fog* Parse_Fog_Body();
Rainbow* Parse_Rainbow_Body();
Skysphere* Parse_Sky_Sphere_Body();
