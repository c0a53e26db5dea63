#pragma once
// The scene frame parse: scene file to Frame.
void Parse_Scene_Frame();
void Destroy_Frame_Contents(int destroy_all);
