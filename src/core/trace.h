#pragma once
// Trace entry, continue trace, mosaic preview and the radiosity pretrace.
void Read_Aborted_Output();
void Mosaic_Preview(int start_size, int end_size);
void Radiosity_Pretrace(int start_size, int end_size);
// True when the frame camera asks for focal blur (an aperture and blur samples).
bool Focal_Blur_Is_Used();
