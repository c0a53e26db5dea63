#pragma once
// Banner, help pages and the options summary.
void Print_Banner();
void Print_Full_Usage();
void Print_Usage_Page(int page, int exit_after);
void Print_Credits();
void Print_Active_Options();
