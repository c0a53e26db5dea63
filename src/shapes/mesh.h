#pragma once
void Init_Mesh_Queue();
void Free_Mesh_Queue();
