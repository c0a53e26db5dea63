#pragma once
void Destroy_All_Functions();
