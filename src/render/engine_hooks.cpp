/*
 * Runs the shading and parser installers, then fills the run table; the lambda binds Stats because
 * that hook takes no argument.
 */
#include "render/engine_hooks.h"

#include "core/hooks.h"
#include "core/statistics.h"
#include "parser/parser_hooks.h"
#include "render/render_main.h"
#include "render/statistics_report.h"
#include "shading/shading_hooks.h"

void Install_Engine_Hooks() {
  Install_Shading_Hooks();
  Install_Parser_Hooks();
  Run_Hooks.Terminate_Render = Terminate_Render;
  Run_Hooks.Print_Frame_Statistics = [] { Print_Render_Statistics(Stats); };
}
