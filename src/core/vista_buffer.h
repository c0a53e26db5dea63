#pragma once
// The vista buffer: screen-space bounding of the camera rays.
void Init_Node_Queue();
void Destroy_Node_Queue();
void Init_Vista_Buffer();
void Destroy_Vista_Buffer();
void Draw_Vista_Buffer();
