#pragma once
// The stop flag and the abort test that the render loop, the tree builds, the parser's
// progress and the post-processing pass call.

extern int Stop_Flag;  // a stop was requested; noticed at the next abort test

// The abort poll: counts down and asks the front end every Test_Abort_Count calls; a
// non-zero argument requests a stop.  A pending stop ends the render as a user abort.
void Check_User_Abort(int forced);
