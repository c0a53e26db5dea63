#pragma once
// The data-library clause that a function block or an isosurface block may hold.
struct IsosurfaceLibrary;

// Reads what follows the word "library": a kind name as a string literal, then optionally a
// comma and the data source (an array identifier, or a string expression naming a file), then
// optionally a comma and a parameter list.  The library is loaded before it is returned; it is
// on the frame's library list, so it goes with the frame whoever keeps it.
IsosurfaceLibrary* Parse_Library_Clause();
