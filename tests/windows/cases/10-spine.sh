# The spine of the front end: renders from the command line, the render thread, pause and
# stop, shell-outs, settings, default INI files, start-up.  Sourced by
# scripts/windows-frontend-check, whose helpers (begin_case, check, probe, klengine, ...) it uses.

# --- A render from the command line, then the program ends with its status.
begin_case exit-render
# The installation's preset INI file is included too; the command line's options win.
seed_ini 'SecondaryINIFile=C:\KELNA\renderer\quickres.ini'
klengine /EXIT /RENDER 'C:\T\a.kln' +W64 +H48 +FN '+OC:\T\a.png'
wait_program 60
check "exit code $code, expected 0" equals "$code" 0
check "the PNG is not the native kelna's" same_bytes "$work/native/small.png" "$tdir/a.png"
check "[LastRender] OutputFile" equals "$(ini_value LastRender OutputFile)" 'C:\T\a.png'
end_case 'KLENGINE /EXIT /RENDER a.kln +W64 +H48 +FN: PNG identical to the native one, exit 0'

begin_case exit-fatal
seed_ini
klengine /EXIT /RENDER 'C:\T\bad.kln' +W64 +H48 -F '+GFC:\T\fatal.out'
wait_program 60
check "exit code $code, expected 1" equals "$code" 1
check "the fatal stream file holds the parse error" contains "$(tr -d '\r' <"$tdir/fatal.out" 2>/dev/null)" "$bad_error"
end_case 'KLENGINE /EXIT /RENDER bad.kln: the engine code 1 and its fatal message'

# --- One process: a fatal render, then renders handed over by second instances, a pause,
# stops, and renders after each; the images equal a fresh process's.
begin_case one-process
seed_ini '[General]' 'OneInstance=1'
klengine /RENDER 'C:\T\bad.kln' +W64 +H48 -F
check "the fatal render does not end" probe wait-messages 'Returned from renderer (non-zero return value)' 1 30000
check "the fatal message is not in the message window" contains "$(probe messages)" "C:\\T\\bad.kln$bad_error"
second_code=$(timeout 30 wine 'C:\KELNA\bin\KLENGINE.EXE' /RENDER 'C:\T\a.kln' +W64 +H48 +FN '+OC:\T\after-fatal.png' \
  >"$case_dir/second.out" 2>&1; echo $?)
check "the second instance exits with $second_code" equals "$second_code" 0
check "the handed-over render does not finish" probe wait-messages 'Kelna finished' 1 30000
check "the render after a fatal one differs from a fresh process's" same_bytes "$work/native/small.png" "$tdir/after-fatal.png"

# A long render: its progress in the title, pause, resume, pause again and stop.
timeout 30 wine 'C:\KELNA\bin\KLENGINE.EXE' /RENDER 'C:\T\long.kln' +W1600 +H1200 +A0.0 +R3 +V -F >>"$case_dir/second.out" 2>&1
check "the title shows no progress" probe wait-title KlnMainWinClass '^long\.kln:line [0-9]+ \(of 1200\)$' 20000
check "pause: the title does not say so" probe command KlnMainWinClass 2430 -- wait-title KlnMainWinClass '^Kelna - render paused$' 3000
check "pause: the title does not stay" probe hold-title KlnMainWinClass '^Kelna - render paused$' 1500
check "pause: the render goes on (its status line moves)" probe status-holds 1500
check "resume: no progress" probe command KlnMainWinClass 2430 -- wait-title KlnMainWinClass '^long\.kln:line' 5000 \
  -- status-moves 2000
# A second instance while a render runs is refused with a box.
timeout 30 wine 'C:\KELNA\bin\KLENGINE.EXE' /RENDER 'C:\T\a.kln' +W8 +H8 -F >>"$case_dir/second.out" 2>&1
check "no refusal box while rendering" contains "$(probe box Warning 10000 OK)" 'Cannot accept new command - already rendering'
check "pause again" probe command KlnMainWinClass 2430 -- wait-title KlnMainWinClass '^Kelna - render paused$' 3000
paused_stop_ms=$(probe command KlnMainWinClass 2050 -- wait-messages 'Returned from renderer (non-zero return value)' 2 5000)
check "stop while paused: the render does not end" at_most "${paused_stop_ms% ms}" 500
check "after the stop the title is idle" probe wait-title KlnMainWinClass '^Kelna for Windows$' 3000
timeout 30 wine 'C:\KELNA\bin\KLENGINE.EXE' /RENDER 'C:\T\a.kln' +W64 +H48 +FN '+OC:\T\after-stop.png' >>"$case_dir/second.out" 2>&1
check "the render after the stop does not finish" probe wait-messages 'Kelna finished' 2 30000
check "the render after a stop differs from a fresh process's" same_bytes "$work/native/small.png" "$tdir/after-stop.png"
# A stop of a running (not paused) render.
timeout 30 wine 'C:\KELNA\bin\KLENGINE.EXE' /RENDER 'C:\T\long.kln' +W1600 +H1200 +A0.0 +R3 +V -F >>"$case_dir/second.out" 2>&1
check "the second long render shows no progress" probe wait-title KlnMainWinClass '^long\.kln:line' 20000
stop_ms=$(probe command KlnMainWinClass 2050 -- wait-messages 'Returned from renderer (non-zero return value)' 3 5000)
check "stop while running: the render does not end" at_most "${stop_ms% ms}" 500
probe close KlnMainWinClass >/dev/null
wait_program 30
check "closing the idle program: exit code $code" equals "$code" 0
end_case "one process: fatal render, hand-overs, pause, stops (${paused_stop_ms:-?} paused, ${stop_ms:-?} running), renders after each equal a fresh process's"

# --- A quit message taken while a render runs ends the render and then the program.
begin_case quit-message
seed_ini
klengine /RENDER 'C:\T\long.kln' +W1600 +H1200 +A0.0 +R3 -F
check "the render shows no progress" probe wait-title KlnMainWinClass '^long\.kln:line' 20000
probe quit KlnMainWinClass >/dev/null
wait_program 10
check "the program does not end after a quit message" at_most "$code" 255
end_case 'a quit message during a render stops it and ends the program'

# --- Shell-out commands.
begin_case noexec
seed_ini
klengine /NOEXEC /EXIT /RENDER 'C:\T\a.kln' +W64 +H48 -F 'Pre_Scene_Command=C:\T\kltouch.exe C:\T\noexec.mark'
check "no security box" equals "$(probe box 'Security warning' 20000 OK)" \
  "$(printf 'External exec request made but NOEXEC set\n\nKelna will now exit')"
wait_program 30
check "exit code $code, expected 130 (the render was stopped)" equals "$code" 130
check "the command ran" no_file "$tdir/noexec.mark"
end_case '/NOEXEC: the security box, the command never runs, the program ends'

begin_case shellout-code
seed_ini
klengine /EXIT /RENDER 'C:\T\a.kln' +W8 +H8 -F 'Pre_Scene_Command=C:\T\klexit.exe 7' Pre_Scene_Return=F '+GFC:\T\fatal.out'
wait_program 60
check "a helper's exit code 7 with action F: exit code $code, expected 1" equals "$code" 1
check "no fatal message about the shell-out" contains "$(tr -d '\r' <"$tdir/fatal.out" 2>/dev/null)" \
  'Fatal error returned from shellout command.'
klengine /EXIT /RENDER 'C:\T\a.kln' +W8 +H8 -F 'Pre_Scene_Command=C:\T\klexit.exe 0' Pre_Scene_Return=F \
  'Post_Scene_Command=C:\T\kltouch.exe C:\T\ran.mark'
wait_program 60
check "a helper's exit code 0 with action F: exit code $code, expected 0" equals "$code" 0
check "the post-scene command did not run" is_file "$tdir/ran.mark"
end_case "a shell-out helper's exit code reaches the engine"

begin_case scene-shellout
seed_ini
klengine /EXIT /RENDER 'C:\T\scene-ini.kln' +W8 +H8 -F '+GWC:\T\warning.out'
wait_program 60
check "exit code $code, expected 0" equals "$code" 0
check "a command from the scene's INI file ran" no_file "$tdir/evil.mark"
check "no warning names the refused keyword" contains "$(tr -d '\r' <"$tdir/warning.out" 2>/dev/null)" \
  "The ini option 'Post_Scene_Command' is not allowed in a KLN file; it is ignored."
end_case "a shell-out command from a scene's ini_option is refused"

begin_case halt-question
seed_ini
klengine /EXIT /RENDER 'C:\T\a.kln' +W8 +H8 -F 'Pre_Scene_Command=C:\T\klexit.exe 0 60000'
check "the shell-out does not start" probe wait-messages 'Kelna is creating another process' 1 20000
probe command KlnMainWinClass 2050 >/dev/null
check "no halt question" contains "$(probe box 'Stop rendering' 10000 YES)" 'Do you want to halt this application ?'
wait_program 20
check "exit code $code, expected 130 (stopped)" equals "$code" 130
check "the helper still runs" bash -c '! pgrep -f "klexit[.]exe 0 60000" >/dev/null'
end_case 'stopping during a shell-out asks, and Yes ends the command and the render'

# --- Settings: read at start (the command line, the completion action, KeepMessages), flipped
# by commands, written on exit.
begin_case settings
seed_ini '[General]' 'CommandLine=+W32 +H24 +FN +OC:\T\preset.png' 'LastRenderPath=C:\T' 'LastRenderName=a.kln' \
  '[Renderer]' 'Completion=2250' 'Priority=2300' 'AlertSound=48' \
  '[Messages]' 'Font=Courier New' 'FontSize=10' 'FontWeight=700' 'KeepMessages=0' \
  '[MainWindow]' 'Priority=2285' '[RenderWindow]' 'AutoClose=1' 'NormalPositionX=300'
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
probe command KlnMainWinClass 2050 >/dev/null
check "no 'Render completed' box (Completion=2250)" contains "$(probe box 'Message from Kelna for Windows' 30000 OK)" \
  'Render completed'
check "the preset render from CommandLine differs from the native one" same_bytes "$work/native/preset.png" "$tdir/preset.png"
check "[LastRender] OutputFile" equals "$(ini_value LastRender OutputFile)" 'C:\T\preset.png'
messages=$(probe messages)
check "KeepMessages=0 keeps the banner" lacks "$messages" 'This Windows front end'
check "KeepMessages=0: no 'Messages cleared.'" contains "$messages" 'Messages cleared.'
check "RunCount is not counted at start-up" equals "$(ini_value General RunCount)" 2
# From here on the file holds nothing the program read: what it holds at the end, it wrote.
printf '[General]\r\nSaveSettingsOnExit=1\r\n' >"$ini"
check "clear and copy pane" equals "$(probe command KlnMainWinClass 2200 -- sleep 300 -- command KlnMainWinClass 2035 -- sleep 300 -- clipboard)" \
  'Messages cleared.'
probe command KlnMainWinClass 2090 -- command KlnMainWinClass 2375 -- command KlnMainWinClass 2255 -- sleep 500 >/dev/null
check "OneInstance is not written at once" equals "$(ini_value General OneInstance)" 1
probe close KlnMainWinClass >/dev/null
wait_program 30
check "exit code $code" equals "$code" 0
for kv in General:CommandLine='+W32 +H24 +FN +OC:\T\preset.png' General:Version=unofficial-win32 \
  Renderer:Completion=2255 Renderer:Priority=2300 Renderer:AlertSound=48 Messages:Font='Courier New' \
  Messages:FontSize=10 Messages:FontWeight=700 Messages:KeepMessages=1 MainWindow:Priority=2285 \
  RenderWindow:AutoClose=1 RenderWindow:NormalPositionX=300 MainWindows:UseRenderAnim=0 General:SaveSettingsOnExit=1 \
  General:LastRenderPath='C:\T' General:LastRenderName=a.kln; do
  section=${kv%%:*}
  rest=${kv#*:}
  check "[$section] ${rest%%=*} on exit" equals "$(ini_value "$section" "${rest%%=*}")" "${rest#*=}"
done
seed_ini '[General]' 'SaveSettingsOnExit=0' '[Messages]' 'KeepMessages=1'
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
probe command KlnMainWinClass 2090 -- sleep 300 -- close KlnMainWinClass >/dev/null
wait_program 30
check "SaveSettingsOnExit=0 still saves KeepMessages" equals "$(ini_value Messages KeepMessages)" 1
end_case 'settings read at start, changed by commands, written on exit (and not when SaveSettingsOnExit=0)'

# --- The default INI files: the home's RENDERER\KELNA.INI, and kelna.ini of the scene's
# folder unless KLNINI names another file.
begin_case default-ini
seed_ini
printf 'Height=12\r\n' >"$home/RENDERER/KELNA.INI"
printf 'Width=16\r\n' >"$tdir/kelna.ini"
: >"$tdir/other.ini"
klengine /EXIT /RENDER 'C:\T\a.kln' +FN '+OC:\T\default.png'
wait_program 60
check "exit code $code" equals "$code" 0
check "both default INI files: not the native image of +W16 +H12" same_bytes "$work/native/default.png" "$tdir/default.png"
rm -f "$tdir/default.png"
KLNINI='C:\T\other.ini' klengine /EXIT /RENDER 'C:\T\a.kln' +FN '+OC:\T\default.png'
wait_program 60
check "with KLNINI set, kelna.ini is read (the image is not the native one of +H12)" \
  same_bytes "$work/native/klnini.png" "$tdir/default.png"
rm -f "$tdir/kelna.ini" "$tdir/other.ini"
end_case 'default INI files: RENDERER\KELNA.INI always, kelna.ini only without KLNINI'

# --- Quotes group an option's value with blanks in it; they do not reach the engine.
begin_case quoted-option
seed_ini 'CommandLine=Library_Path="C:\T\my dir" +W64 +H48 +FN +OC:\T\quoted.png' 'LastRenderPath=C:\T' \
  'LastRenderName=inc.kln' 'Debug=1'
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
probe command KlnMainWinClass 2050 >/dev/null
check "the render with Library_Path=\"C:\T\my dir\" does not finish" probe wait-messages 'Kelna finished' 1 30000
check "the quotes are not taken out of the argument" contains "$(probe messages)" "  arg 2 is 'Library_Path=C:\T\my dir'"
check "the image differs from the native one" same_bytes "$work/native/small.png" "$tdir/quoted.png"
probe close KlnMainWinClass >/dev/null
wait_program 30
end_case 'Library_Path="C:\T\my dir" on the command line: the include file in that folder is found'

# --- Start-up refusals.
begin_case startup
seed_ini
klengine /FOO
check "no box for /FOO" equals "$(probe box 'Commandline processing error' 20000 OK)" "Unrecognized command 'FOO' on commandline"
check "the program does not go on after the box" probe find KlnMainWinClass 20000
probe close KlnMainWinClass >/dev/null
wait_program 30
set_home 'C:\NOWHERE'
klengine
check "no INI folder: no box" contains "$(probe box 'Critical Error' 20000 OK)" 'ERROR : Cannot find INI directory in expected location'
wait_program 30
check "no INI folder: exit code $code, expected 1" equals "$code" 1
timeout 60 wine reg delete 'HKLM\Software\Kelna\v3.1\Windows' /v Home /f /reg:32 >/dev/null 2>&1
klengine
check "no Home entry: no box" contains "$(probe box 'Critical Error' 20000 OK)" 'ERROR : Cannot find Home entry in registry.'
wait_program 30
check "no Home entry: exit code $code, expected 1" equals "$code" 1
set_home 'C:\KELNA'
end_case 'start-up: a bad switch is refused, a missing home or INI folder ends with 1'

