#pragma once
// The camera statement: its body read into a camera record.
struct Camera;

// "{" keywords "}" into *camera; a camera identifier first replaces the record by a copy
// of the declared camera.
void Parse_Camera_Body(Camera** camera);
