#pragma once
void Destroy_All_Isosurface_Libraries();
