#include "core/user_abort.h"

#include "core/frontend.h"
#include "core/hooks.h"
#include "core/messages.h"
#include "core/options.h"

int Stop_Flag = 0;

void Check_User_Abort(int forced) {
  OptionsRecord& o = Options;
  if (forced) {
    Stop_Flag = 1;
  } else if (--o.Abort_Countdown <= 0) {
    o.Abort_Countdown = o.Test_Abort_Count;
    Win_Test_Abort(0);
  }
  if (!Stop_Flag) return;
  Render_Info("\nAborting render...\n");
  if ((o.OptionFlags & OPT_DISPLAY) && o.Display_Open) {
    Display_Close();
    o.Display_Open = 0;
  }
  if (o.Parse_Done == 1) Print_Frame_Statistics_Hook();
  Fatal_Error("User abort.\n");
}
