/*
 * Holds the tip texts and the arithmetic that walks through them as a ring, along with the test
 * for showing one at start-up. Tips are known by their index from 0, and every function that moves
 * through them takes its bounds from Tip_Count, which finds the empty last entry. Nothing is
 * stored here: callers keep the current index and the time of the last tip.
 */
#include "windows/tip_of_the_day.h"

// The empty string at the end is what stops the count, so a new tip goes before it and no tip may
// itself be empty. Callers store plain indices, so reordering the entries changes which tip a
// stored number means.
const char* const Tip_Texts[] = {
    "Please read the help file, and these tips, before asking others for help: most questions about Kelna for "
    "Windows are answered there, and the answer is there at once.",
    "Double-clicking a scene file in the shell while Kelna for Windows runs starts another copy of the program, "
    "unless Keep Single Instance is on: then the running copy takes the file.",
    "The shell's context menu of a scene file offers to open it for editing or to render it, so you need not start "
    "the program first and look for the file.",
    "Rendering runs at a lower priority than a console program would, so that the rest of the system stays "
    "responsive. The Render Priority menu sets how much of the machine a render takes.",
    "The message window can have a plain background or a tiled one. Choose one in the Appearance menu; the tiles "
    "come with the program, or from any bitmap of your own.",
    "Most windows have a popup menu of their own: click the right mouse button on the message window or the render "
    "window to see what it offers.",
    "The message tab of the editor cannot be closed, but every file tab can: Close on the File menu closes the file "
    "of the tab in front.",
    "To send every output image to one folder, set Output_File_Name to that folder (ending with a backslash) in "
    "your INI file or on the command line.",
    "The font and the colours of the message window are yours to choose: see the Appearance menu.",
    "In the editor, Ctrl+F1 opens the help on the word at the caret: a quick way to look up a keyword of the scene "
    "language.",
    "With Keep Single Instance on, every scene you start from the shell is handed to one running copy of the "
    "program; with it off, each starts a copy of its own, and several can render at once.",
    "The output file type is chosen with the +F switch: +FN writes PNG, +FS a BMP file, +FT Targa (+FC compressed) "
    "and +FP PPM. Add a bit depth for PNG, such as +FN16.",
    "Drop a .bmp file on the main window and it becomes the message window's tiled background.",
    "Command-line parameters work here too: write them in the render settings, and name INI files there, such as "
    "QUICKRES.INI[320x240, No AA], to use their sections.",
    "INI keywords can be given on the command line as keyword=value, for example Width=640 Height=480, just as they "
    "stand in an INI file.",
    "The Tools menu is yours: its entries come from KLTOOLS.INI in the INI folder, and a tool's command can name "
    "the current scene or image with its percent codes.",
    ""};

// The table cannot change at run time, so the static initialiser walks it on the first call and
// later calls return the same number.
int Tip_Count() {
  static const int count = [] {
    int n = 0;
    while (Tip_Texts[n][0] != '\0') n++;
    return n;
  }();
  return count;
}

// An index equal to the count is a normal input, since the dialog stores the shown tip plus one.
// With 16 tips, 15 is kept and 16 becomes 0, as does a negative number.
int Opening_Tip(int next_tip) { return next_tip < 0 || next_tip >= Tip_Count() ? 0 : next_tip; }

// With 16 tips, 14 leads to 15 and 15 to 0.
int Following_Tip(int tip) { return tip + 1 >= Tip_Count() ? 0 : tip + 1; }

// With 16 tips, 0 leads back to 15; a negative index also lands there.
int Preceding_Tip(int tip) { return tip <= 0 ? Tip_Count() - 1 : tip - 1; }

// The bound is inclusive: a tip shown at 1000000 makes the next one due at 1086400. A last time of
// 0, as when none was stored, is long past, while one in the future holds tips back until a day
// after it.
bool Tip_Due(bool enabled, bool engine_arguments, long long last_tip_time, long long now) {
  return enabled && !engine_arguments && last_tip_time + SECONDS_BETWEEN_TIPS <= now;
}
