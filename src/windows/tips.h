#pragma once
// The tip-of-the-day dialog, the legal statement's list and file, and the hooks of the tips,
// the legal statement and the demo.
// Fills their slots of the commands' hooks.
void Install_Tips_And_Demo();
// Start-up: once a day, without engine arguments, when tips are on.
void Show_Tip_At_Start_Up(bool engine_arguments);
void Tip_Of_The_Day_Dialog();
void Legal_Statement_Dialog();
void Save_Legal_Statement();
