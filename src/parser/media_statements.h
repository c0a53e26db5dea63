#pragma once
// The bodies of the media and density statements.
struct Media;
struct Pigment;

// Reads "{ ... }" into a new media (a media identifier first gives a copy of its whole list,
// whose first record the keywords then change), put at the head of the list in the slot.
// The new records are prepared for rendering.
void Parse_Media_Body(Media** media);
// The inside of a density block (the caller reads the braces): a density identifier first
// gives a copy, then a pattern of the density kind; the new density goes at the head of the
// list in the slot.
void Parse_Density_Body(Pigment** density);
