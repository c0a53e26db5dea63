#pragma once
// The bounding-box hierarchy over the frame's objects.
void Init_BBox_Queue();
void Free_BBox_Queue();
void Build_Bounding_Slabs();
void Destroy_Bounding_Slabs();
