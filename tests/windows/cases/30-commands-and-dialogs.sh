# Commands, the two menu sets and the toolbar, the status bar, the render animation and the
# dialogs.  Sourced by scripts/windows-frontend-check, whose helpers (begin_case, check, probe,
# klengine, ...) it uses.

main=KlnMainWinClass

# The windows of these cases live on a Wine desktop of their own: without a window manager
# every window that closes would cost Wine two seconds of waiting for one.
wine_desktop() {
  local key='HKCU\Software\Wine\Explorer'
  if [[ $1 == on ]]; then
    timeout 60 wine reg add "$key" /v Desktop /t REG_SZ /d Kelna /f >/dev/null 2>&1
    timeout 60 wine reg add "$key\Desktops" /v Kelna /t REG_SZ /d 1024x768 /f >/dev/null 2>&1
  else
    timeout 60 wine reg delete "$key" /v Desktop /f >/dev/null 2>&1
    timeout 60 wine reg delete "$key\Desktops" /v Kelna /f >/dev/null 2>&1
  fi
}
wine_desktop on
help_file='C:\KELNA\help\KLENGINE.HLP'

# matches TEXT REGEX
matches() { [[ "$1" =~ $2 ]] || { echo "'$1' does not match /$2/"; return 1; }; }

# The program's messages so far (to count a text before and after a command).
count_text() { grep -cF -- "$1" <<<"$(probe messages)"; }

# row_verbs "N|KIND|A|B|C": the probe verbs that send command N and check its effect by KIND:
#   toggle               the check mark turns over in every menu set that has the item
#   state|REGEX          afterwards the state line matches
#   is|REGEX             (nothing is sent) the state line matches
#   dialog|CAPTION|ID    the dialog appears and button ID closes it
#   box|CAPTION|TEXT|ANSWER  a box with the caption says TEXT; ANSWER closes it
#   quiet                nothing appears and the command's state stays as it was
#   message|TEXT         the message window gains TEXT
#   post|LPARAM|M|REGEX  the command is posted with that second parameter; command M's state follows
row_verbs() {
  local n kind a b c
  IFS='|' read -r n kind a b c <<<"$1"
  case $kind in
    toggle) verbs+=(flips "$n" 3000) ;;
    state) verbs+=(command $main "$n" -- wait-state "$n" "$a" 3000) ;;
    is) verbs+=(wait-state "$n" "$a" 3000) ;;
    dialog) verbs+=(command $main "$n" -- dialog "$a" 10000 -- press "$a" "$b" -- closed "$a" 5000) ;;
    box) verbs+=(command $main "$n" -- box-says "$a" "$b" 10000 "$c") ;;
    quiet) verbs+=(quiet "$n" 300) ;;
    message) verbs+=(gains "$n" "$a" 5000) ;;
    post) verbs+=(post $main 0x111 "$n" "$a" -- wait-state "$b" "$c" 3000) ;;
    *) echo "unknown row kind: $1" >&2; return 1 ;;
  esac
  verbs+=(--)
}

# run_table: the rows on standard input, a few to a probe call; a failing call names its row.
run_table() {
  local row rows=() i
  while IFS= read -r row; do
    [[ -z "$row" || "$row" == \#* ]] && continue
    rows+=("$row")
  done
  for ((i = 0; i < ${#rows[@]}; i += 8)); do
    verbs=()
    for row in "${rows[@]:i:8}"; do row_verbs "$row"; done
    check "one of the rows ${rows[i]%%|*} .. $(row=${rows[i + 7]:-${rows[-1]}}; echo "${row%%|*}") fails" probe "${verbs[@]}" sleep 0
  done
}

# --- Every command of the command table, sent while idle, in one program run.
begin_case command-table
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=a.kln' "CommandLine=+W64 +H48 +D +FN +OC:\\T\\table.png" \
  'SecondaryINIFile=C:\KELNA\RENDERER\QUICKRES.INI' 'SecondaryINISection=[320x240, No AA]' \
  '[Renderer]' 'AutoRender=0' '[RenderWindow]' 'NormalPositionX=700' 'NormalPositionY=520' \
  '[MainWindow]' 'NormalPositionLeft=0' 'NormalPositionTop=0' 'NormalPositionRight=820' 'NormalPositionBottom=600' \
  '[FileQueue]' 'ReloadOnStartup=1' 'QueueCount=2' 'QueuedFile0=C:\T\a.kln' 'QueuedFile1=C:\T\long.kln'
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
check "the queue is not reloaded" contains "$(probe messages)" 'Loaded 2 entries into file queue'
# The first states: the toolbar offers Run and Show, Stop and Hide hidden, Pause up and grey.
for row in '2050 bar=e popup=e tool=e text=&Start Rendering\\tAlt\+G\|&Start Rendering\\tAlt\+G' \
  '2051 bar=- popup=- tool=eh ' '2430 bar=- popup=- tool=g ' '2195 bar=g popup=g tool=gh ' '2030 bar=g popup=g tool=g ' \
  '2010 bar=e popup=e tool=- text=C&lear Queue \(2 entries\)' '2190 bar=gc popup=gc ' '2445 bar=- popup=- ' \
  '2330 bar=- popup=- tool=g ' '2325 bar=- popup=- tool=g ' '2345 bar=- popup=- tool=g ' \
  '2140 bar=ec popup=- tool=- text=&Select Plain Background' '2305 bar=ec popup=ec ' '2280 bar=ec popup=ec ' \
  '2260 bar=ec ' '2410 bar=ec ' '2415 bar=e ' '2055 bar=e ' '2430 bar=- popup=- tool=g '; do
  n=${row%% *}
  check "start state of $n: /${row#* }/ (is: $(probe state "$n"))" probe wait-state "$n" "^$row" 100
done
parts=$(probe status-parts)
w=$(sed -n 's/.*(width \([0-9]*\))$/\1/p' <<<"$parts")
check "status-bar parts: right edges W-430 .. W" equals "$parts" \
  "$((w - 430)) $((w - 380)) $((w - 330)) $((w - 280)) $((w - 230)) $((w - 135)) $w (width $w)"

# Each command's hint, under its own number, in status-bar part 0 while its item is highlighted.
hints=(
  '2000|Provide an audible alert upon completion of a render.'
  '2005|Automatically start rendering files placed in the File Queue.'
  '2010|Clear all entries in the File Queue.'
  '2015|Edit command line, INI, and file settings, then allows you to run a render.'
  '2025|Run a demonstration of Kelna for Windows.'
  '2030|Displays the render window.'
  '2035|Copy current displayed messages to clipboard.'
  '2040|Exit Kelna for Windows.'
  '2045|Pops up a dialog which allows you to manipulate the File Queue.'
  '2050|Starts/stops rendering (requires previous selection of input file).'
  '2055|Force 8-bit dithered display on machines with high or true color.'
  '2060|Displays the About Kelna for Windows dialog box.'
  '2065|Help on using Kelna for Windows.'
  '2070|How to report bugs.'
  '2080|How to use Help.'
  '2090|When selected, Kelna will not erase messages between renders in the same session.'
  '2095|Causes render window to receive input focus when it is created.'
  '2110|Displays the rerun dialog, from which you can view statistics and rerun scenes.'
  '2130|Pops up a file browser which allows you to select a file to render.'
  '2140|Toggles between plain color and tiled bitmap backgrounds.'
  '2145|For when you are using a plain background, selects the background color.'
  '2150|Allows you to choose a .BMP file for the background.'
  '2165|Chooses the color of the text displayed in the message window.'
  '2170|The Kelna documentation - how to use the raytracer.'
  '2175|Chooses the font used to display text in the message window.'
  '2180|Keep the render window above the main window.'
  '2185|Do not wait for INI-specified shellout commands to complete.'
  '2190|Hide the render window when the main window is minimized.'
  '2195|Close the render window.'
  '2200|Clear all messages.'
  '2205|Save the state of any changes you made to menu selection, etc. when Kelna for Windows exits.'
  '2210|When selected, Kelna will show a Tip Of The Day message once a day, on startup.'
  '2215|Show a Tip Of The Day now !'
  '2220|When selected, Kelna will use special tiny captions on the render window.'
  '2225|Turns on/off the special non-client drawing effects on the main window.'
  '2325|Open existing file with internal editor.'
  '2330|Create new file with internal editor.'
  '2340|Save file using new name.'
  '2345|Save file from internal editor.'
  '2355|Use Kelna'"'"'s internal template for the File Browse dialog box.'
  '2370|Programs specified in the INI file as shellouts will be run minimized.'
  '2375|Only one copy of Kelna for Windows will be allowed to run at any one time.'
  '2385|Tells Kelna for Windows to use a toolbar.'
  '2390|Show tooltips (pop-up hints over the toolbar buttons).'
  '2425|Automatically close the render window after each render completes.'
  '2430|Pauses rendering.'
  '2440|Puts KLNWIN in the system tray.'
  '2460|Closes the current editor file.'
  '2465|Controls the use of the render animation on the right-hand end of the toolbar.'
  '2800|Re-load the tool menu from KLTOOLS.INI.'
)
hint_verbs=()
expected_hints=
for h in "${hints[@]}"; do
  hint_verbs+=(send $main 0x11F $(( ${h%%|*} | (0x80 << 16) )) 1 -- status-part 0 --)
  expected_hints+="${h#*|}"$'\n'
done
hint_verbs+=(send $main 0x11F 0xFFFF0000 0 -- status-part 0)
shown_hints=$(probe "${hint_verbs[@]}" | grep -v '^0$')
expected_hints=${expected_hints%$'\n'}
check "the hints of the string table differ: $(diff <(printf '%s\n' "$expected_hints") <(printf '%s\n' "$shown_hints") | head -n 6)" \
  equals "$shown_hints" "$expected_hints"

# The table turns AutoRender on, which would render the queued files: the queue goes first.
check "the queue is not cleared" probe command $main 2010 -- wait-state 2010 'no entries' 3000
run_table <<'TABLE'
# The on/off settings (the file's values are checked at the end).
2005|toggle
2090|toggle
2095|toggle
2185|toggle
2190|toggle
2210|toggle
2355|toggle
2370|toggle
2390|toggle
2425|toggle
2435|toggle
2465|toggle
2000|toggle
2055|toggle
2190|is|^2190 bar=g popup=g
2180|toggle
# Keep Above Main off: Hide When Main Minimized can be chosen again.
2190|is|^2190 bar=e popup=e
# The marks of the completion action, the priorities and the drop destination move.
2240|state|bar=ec
2245|state|bar=ec
2250|state|bar=ec
2255|state|bar=ec
2260|state|bar=ec
2270|state|bar=ec popup=ec
2275|state|bar=ec popup=ec
2285|state|bar=ec popup=ec
2290|state|bar=ec popup=ec
2280|state|bar=ec popup=ec
2295|state|bar=ec popup=ec
2300|state|bar=ec popup=ec
2310|state|bar=ec popup=ec
2315|state|bar=ec popup=ec
2305|state|bar=ec popup=ec
2410|state|bar=ec
2415|state|bar=ec
# The message window's tiles and colours.
2700|state|bar=e
2702|state|bar=e
2703|state|bar=e
2704|state|bar=e
2701|state|bar=e
2705|box|Error|Failed to load internal bitmap|OK
2709|box|Error|Failed to load internal bitmap|OK
2140|state|^2140 bar=e popup=- tool=- text=&Select Tiled Background
2140|state|^2140 bar=ec popup=- tool=- text=&Select Plain Background
2145|dialog|Color|2
2165|dialog|Color|2
2175|dialog|Font|2
2150|dialog|Tile Bitmap File|2
# Dialogs, closed again.
2015|dialog|Render Settings|2
2045|dialog|File Queue|2
2110|dialog|Rerun|2
2105|dialog|Render Command Line|2
2500|dialog|Render Command Line|2
2515|dialog|Render Command Line|2
2130|dialog|Render File|2
# Help: no help file is installed, and the help system would say nothing.
2065|box|Help not available|Cannot find the help file C:\KELNA\help\KLENGINE.HLP.|OK
2070|box|Help not available|Cannot find the help file C:\KELNA\help\KLENGINE.HLP.|OK
2080|box|Help not available|Cannot find the help file C:\KELNA\help\KLENGINE.HLP.|OK
2085|box|Help not available|Cannot find the help file C:\KELNA\help\KLENGINE.HLP.|OK
2236|box|Help not available|Cannot find the help file C:\KELNA\help\KLENGINE.HLP.|OK
2237|box|Help not available|Cannot find the help file C:\KELNA\help\KLENGINE.HLP.|OK
2170|box|Help not available|Cannot find the help file C:\KELNA\help\KELNA31.HLP.|OK
2360|dialog|Kelna Legal Statement [KLNLEGAL.DOC]|1
2215|dialog|Tip Of The Day|1
2025|dialog|Render Command Line|2
2445|box|Cannot open the forum|No web address is set for this item (ForumAddress|OK
2450|box|Cannot open web site|No web address is set for this item (WebSite|OK
2455|box|Cannot open web site|No web address is set for this item (CompetitionWebSite|OK
2420|box|Re-start Kelna for Windows ?|Kelna for Windows needs to re-start for this to take effect.|NO
# Without an editor, tool menu, tray or extensions these do nothing.
2087|quiet
2325|quiet
2330|quiet
2345|quiet
2395|quiet
2400|quiet
2460|quiet
# (2440, the tray, hides the main window: the display and queue cases check it.)
2800|quiet
2805|quiet
2855|quiet
2900|quiet
2901|quiet
2925|quiet
2430|quiet
2902|post|1|2345|tool=e
2902|post|0|2345|tool=g
# Messages, the clipboard, the queue.
2200|message|Messages cleared.
2010|state|^2010 bar=g popup=g tool=- text=C&lear Queue \(no entries\)
# No rerun file exists yet: the rerun and continue commands say so.
2020|message|Error : Specified rerun information not found.
TABLE

# Settings written at once, and the toolbar shown and hidden.
check "2205 off: SaveSettingsOnExit is not written at once" probe command $main 2205 -- wait-state 2205 'bar=e ' 3000
check "2205 off: SaveSettingsOnExit=$(ini_value General SaveSettingsOnExit)" equals "$(ini_value General SaveSettingsOnExit)" 0
check "2205 on again" probe command $main 2205 -- wait-state 2205 'bar=ec ' 3000
check "2205 on: SaveSettingsOnExit=$(ini_value General SaveSettingsOnExit)" equals "$(ini_value General SaveSettingsOnExit)" 1
check "2375" probe command $main 2375 -- wait-state 2375 'bar=ec ' 3000
check "2375: OneInstance is not written at once" equals "$(ini_value General OneInstance)" 1
check "2375 again" probe command $main 2375 -- wait-state 2375 'bar=e ' 3000
check "2375 again: OneInstance=$(ini_value General OneInstance)" equals "$(ini_value General OneInstance)" 0
check "2385 does not hide the toolbar" equals "$(probe command $main 2385 -- wait-state 2385 'bar=e ' 3000 -- child-visible ReBarWindow32 | tail -n 1)" 0
check "2385 does not show the toolbar again" equals "$(probe command $main 2385 -- wait-state 2385 'bar=ec ' 3000 -- child-visible ReBarWindow32 | tail -n 1)" 1

# The short settings step of Rerun: Render reruns (here: nothing recorded).
had=$(count_text 'Error : Specified rerun information not found.')
check "2105 and Render: no rerun attempt" probe command $main 2105 -- dialog 'Render Command Line' 10000 -- \
  press 'Render Command Line' 3045 -- wait-messages 'Error : Specified rerun information not found.' $((had + 1)) 5000
check "after the refused rerun the menus are not idle" probe wait-state 2050 'tool=e text=&Start' 3000
# Copy Pane: the clipboard holds the lines shown.
check "Copy Pane" contains "$(probe command $main 2035 -- sleep 300 -- clipboard)" 'Error : Specified rerun information not found.'

# Start (2050 and 2051 alike while idle): the preset scene renders; the menus and the toolbar
# follow the render.
# (Preserve Messages is off by now: each render starts with an empty message window.  The
# render window closes itself after the render: AutoClose is on.)
for n in 2050 2051; do
  rm -f "$tdir/table.png"
  check "$n does not render" probe command $main 2200 -- command $main $n -- wait-messages 'Kelna finished' 1 30000
  check "$n: after the render the menus are not idle" probe wait-state 2050 \
    'bar=e popup=e tool=e text=&Start Rendering\\tAlt\+G\|&Start Rendering' 3000 -- wait-state 2051 'tool=eh' 100 -- \
    wait-state 2430 'tool=g ' 100 -- wait-state 2195 '^2195 bar=g popup=g tool=gh' 3000 -- \
    wait-state 2030 '^2030 bar=e popup=e tool=e ' 100
  check "$n: the image differs from the native one" same_bytes "$work/native/small.png" "$tdir/table.png"
done
check "after a render part 6 shows no elapsed time" matches "$(probe status-part 6)" '^0d 00h 00m 0[0-9]s$'
# Show and close the render window: the toolbar swaps Show and Hide.
check "2030 does not show the render window again" probe command $main 2030 -- wait-state 2195 '^2195 bar=e popup=e tool=e ' 3000 \
  -- find KlnRenderWinClass 100 -- wait-state 2030 '^2030 bar=g popup=g tool=gh' 100
check "2195 does not close the render window" probe command $main 2195 -- wait-state 2195 '^2195 bar=g popup=g tool=gh' 3000 \
  -- gone KlnRenderWinClass 100 -- wait-state 2030 '^2030 bar=e popup=e tool=e ' 100

# About: the splash, owned by the main window, until a click opens the dialog.
check "2060: no splash" probe command $main 2060 -- find KlnSplashWinClass 5000 -- post KlnSplashWinClass 0x201 0 0 -- \
  dialog 'About Kelna for Windows' 5000
check "the About box shows no version" contains "$(probe item 'About Kelna for Windows' 3065)" 'Engine version'
check "the About box does not close" probe press 'About Kelna for Windows' 1 -- closed 'About Kelna for Windows' 5000 \
  -- gone KlnSplashWinClass 100

# The settings written on exit: each toggled once, the marks chosen last, the tile 2701.
probe command $main 2040 >/dev/null
wait_program 30
check "2040 while idle: exit code $code" equals "$code" 0
for kv in Renderer:AutoRender=1 Messages:KeepMessages=0 RenderWindow:MakeActive=0 Renderer:NoShelloutWait=1 \
  RenderWindow:HideWhenMainMinimized=0 TipOfTheDay:Enabled=0 General:UseFileTemplate=0 Renderer:SystemNoActive=1 \
  MainWindow:UseTooltips=0 RenderWindow:AutoClose=1 GUIExtensions:UseExtensions=0 MainWindows:UseRenderAnim=1 \
  Renderer:AlertOnCompletion=0 RenderWindow:Use8BitMode=1 RenderWindow:KeepAboveMain=0 MainWindow:UseToolbar=1 \
  Renderer:Completion=2260 MainWindow:Priority=2280 Renderer:Priority=2305 General:DropToEditor=0 \
  General:BackgroundFile=1 General:TextColour=16777215 General:BackgroundColour=0 General:TileBackground=1 \
  FileQueue:QueueCount=0 General:SecondaryINISection='[320x240, No AA]'; do
  section=${kv%%:*}
  rest=${kv#*:}
  check "[$section] ${rest%%=*} on exit" equals "$(ini_value "$section" "${rest%%=*}")" "${rest#*=}"
done
check "a queue entry is left in the file" equals "$(ini_value FileQueue QueuedFile0)" ''
end_case 'every command of the table while idle: settings, marks in both menu sets and the toolbar, dialogs, boxes, renders'

# --- While a render runs: the menus and the toolbar in their rendering state, the commands
# that would start a render refuse, the status bar's parts and the render animation.
begin_case commands-while-rendering
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=long.kln' 'CommandLine=+W1600 +H1200 +A0.0 +R3 +V +D -F' \
  '[MainWindows]' 'UseRenderAnim=1' '[RenderWindow]' 'KeepAboveMain=0' 'MakeActive=0' \
  '[MainWindow]' 'NormalPositionLeft=0' 'NormalPositionTop=0' 'NormalPositionRight=820' 'NormalPositionBottom=600'
mkdir -p "$home/RENDERER/RERUN"
printf '[Renderer]\r\nInput_File_Name=C:\\T\\a.kln\r\n' >"$home/RENDERER/RERUN/Rerun00.Ini"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
band=$(probe child-rect KlnRenderAnimWinClass)
check "the animation band is not 120 x 42: $band" matches "$band" '^120x42\+[0-9]+\+[0-9]+$'
# band_picture: a digest of the band's pixels on the screen.
band_picture() { import -window root -crop "$band" +repage -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# band_moves: whether the band's picture changes within 0.7 s (one row every 100 ms).
band_moves() {
  local first second
  first=$(band_picture)
  sleep 0.7
  second=$(band_picture)
  [[ "$first" != "$second" ]]
}
idle_band=$(band_picture)
check "no picture of the band" equals "$(import -window root -crop "$band" +repage -depth 8 rgb:- 2>/dev/null | wc -c)" $((120 * 42 * 3))
check "the band moves while idle" test "$(band_picture)" = "$idle_band"

check "2050 does not start the render" probe command $main 2050 -- wait-state 2050 \
  'bar=e popup=e tool=eh text=&Stop Rendering\\tAlt\+G\|&Stop Rendering\\tAlt\+G' 20000 -- \
  wait-title $main '^long\.kln:line' 20000
# The render goes on without its window, which would cover the band.
check "2195 during the render" probe command $main 2195 -- gone KlnRenderWinClass 5000
check "rendering: the menus and the toolbar" probe wait-state 2051 '^2051 bar=- popup=- tool=e ' 100 -- \
  wait-state 2430 '^2430 bar=- popup=- tool=e ' 100 -- wait-state 2015 '^2015 bar=g popup=g tool=g ' 100 -- \
  wait-state 2130 '^2130 bar=g popup=g tool=g ' 100 -- wait-state 2025 '^2025 bar=g popup=- ' 100 -- \
  wait-state 2055 '^2055 bar=g popup=- ' 100 -- wait-state 2030 '^2030 bar=e popup=e tool=e ' 100
check "the render animation stands still while rendering" band_moves
check "status part 0 during the render: $(probe status-part 0)" matches "$(probe status-part 0)" 'line +[0-9]+'
probe sleep 1200 >/dev/null
check "status part 5 during the render" matches "$(probe status-part 5)" '^\\t[0-9]+ PPS$'
check "status part 6 during the render" matches "$(probe status-part 6)" '^0d 00h 00m [0-9][0-9]s$'

# Pause from the toolbar's button: pressed, the title says so, the animation stops on its row.
check "2430 does not pause" probe command $main 2430 -- wait-state 2430 'tool=ec ' 3000 -- \
  wait-title $main '^Kelna - render paused$' 3000
paused_first=$(band_picture)
sleep 0.7
check "the animation goes on while paused" test "$(band_picture)" = "$paused_first"
check "2430 again does not resume" probe command $main 2430 -- wait-state 2430 'tool=e ' 3000 -- \
  wait-title $main '^long\.kln:line' 5000
check "the animation does not go on after the pause" band_moves

# Commands that would start a render do nothing; Rerun's Render is disabled and a double
# click does nothing.
check "an idle-only command does something while rendering" probe quiet 2015 300 -- quiet 2020 300 -- quiet 2025 300 -- \
  quiet 2105 300 -- quiet 2130 300 -- quiet 2500 300 -- quiet 2515 300 -- quiet 2420 300
check "2110 while rendering" probe command $main 2110 -- dialog Rerun 10000
check "Rerun's Render is enabled while rendering" equals "$(probe enabled Rerun 3080)" 0
check "the rerun list is empty" equals "$(probe list Rerun 3050)" 'a.kln\tNo Time\tNo Date'
check "a double click while rendering closes the dialog" probe notify Rerun 3050 2 -- sleep 300 -- dialog Rerun 100 -- \
  press Rerun 2 -- closed Rerun 5000
# Exit while rendering asks first; No goes on rendering.
check "2040 while rendering: no question" probe command $main 2040 -- \
  box-says 'Stop rendering ?' 'Kelna is currently rendering - do you want to stop ?' 10000 NO -- \
  wait-state 2050 'text=&Stop Rendering' 100 -- status-moves 3000

# Stop: the idle states come back, the animation stands on its idle picture, the figures stay.
check "2050 does not stop the render" probe command $main 2050 -- wait-state 2050 \
  'bar=e popup=e tool=e text=&Start Rendering\\tAlt\+G\|&Start Rendering\\tAlt\+G' 10000 -- \
  wait-state 2051 '^2051 bar=- popup=- tool=eh ' 100 -- wait-state 2430 '^2430 bar=- popup=- tool=g ' 100 -- \
  wait-state 2015 '^2015 bar=e popup=e tool=e ' 100 -- wait-state 2055 '^2055 bar=e ' 100
check "the render animation moves after the render" test "$(band_picture)" = "$idle_band"
check "status part 0 after the render: $(probe status-part 0)" equals "$(probe status-part 0)" ''
check "status part 5 after the render" matches "$(probe status-part 5)" '^\\t[0-9]+ PPS$'
check "status part 6 after the render" matches "$(probe status-part 6)" '^0d 00h 00m [0-9][0-9]s$'

# With the animation off the band shows its idle picture during a render too.
check "2465" probe flips 2465 3000 -- command $main 2050 -- wait-title $main '^long\.kln:line' 20000 -- \
  command $main 2195 -- gone KlnRenderWinClass 5000 -- sleep 300
check "the band shows another picture with the animation off" test "$(band_picture)" = "$idle_band"
check "the band moves with the animation off" test "$(band_picture)" = "$idle_band"
probe command $main 2050 -- wait-state 2050 'text=&Start Rendering' 10000 -- close $main >/dev/null
wait_program 30
check "exit code $code" equals "$code" 0
rm -rf "$home/RENDERER/RERUN"
end_case 'while rendering: menus and toolbar in step, idle-only commands refuse, status parts, the animation runs and stops'

# --- The dialogs: each shows the current settings; a value changed in it is kept when it is
# confirmed and dropped when it is cancelled.
begin_case dialogs
printf '[One]\r\nWidth=32\r\nHeight=24\r\n[Two]\r\nWidth=16\r\nHeight=12\r\n' >"$tdir/presets.ini"
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=a.kln' 'CommandLine=+FN +OC:\T\dialog.png' \
  'SecondaryINIFile=C:\T\presets.ini' 'SecondaryINISection=[Two]' '[Renderer]' 'AutoRender=0' \
  '[MainWindow]' 'NormalPositionLeft=0' 'NormalPositionTop=0' 'NormalPositionRight=820' 'NormalPositionBottom=600' \
  '[FileQueue]' 'ReloadOnStartup=1' 'QueueCount=3' 'QueuedFile0=C:\T\q0.kln' 'QueuedFile1=C:\T\q1.kln' 'QueuedFile2=C:\T\q2.kln'
rerun="$home/RENDERER/RERUN"
# seed_reruns: two rerun files (a render of the same scene replaces the first).
seed_reruns() {
  rm -rf "$rerun"
  mkdir -p "$rerun"
  printf '%s\r\n' '[Renderer]' 'Input_File_Name=C:\T\a.kln' 'Width=32' 'Height=24' 'Output_File_Type=N' \
    'Output_File_Name=C:\T\rerun.png' '' '[Environment]' 'Date=Thu Dec 31 10:00:00 2026' 'CurrentDirectory=C:\T' \
    '[Statistics]' 'StartRender=100' 'FinishRender=165' 'StatLn00="Pixels:  768"' 'StatLn01="          Total Time: 1 s"' \
    >"$rerun/Rerun00.Ini"
  printf '%s\r\n' '[Renderer]' 'Input_File_Name=C:\T\b.kln' >"$rerun/Rerun02.Ini"
}
seed_reruns
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
RS='Render Settings'

# Render settings: the scene, the preset INI file (in capitals) and its sections, the command line.
shown=$(probe command $main 2015 -- dialog "$RS" 10000 -- item "$RS" 3210 -- item "$RS" 3205 -- item "$RS" 3220 -- \
  item "$RS" 3215 -- list "$RS" 3175 -- selected "$RS" 3175 -- item "$RS" 3005 -- enabled "$RS" 3250 -- enabled "$RS" 3230)
check "the render settings dialog shows other settings" equals "$shown" \
  "$(printf '%s\n' 'C:\T' a.kln 'C:\T' PRESETS.INI '[One]' '[Two]' 1 '+FN +OC:\T\dialog.png' 0 0)"
# A backslash typed into a name puts the name back.
check "a backslash in the INI name stays" equals "$(probe set-item "$RS" 3215 'X\Y.INI' -- item "$RS" 3215)" PRESETS.INI
# The INI file changes on the disk: dropping the section box down shows its new sections.
printf '[Three]\r\n' >>"$tdir/presets.ini"
touch -d '+10 seconds' "$tdir/presets.ini"
check "the section box keeps the old sections" equals "$(probe notify "$RS" 3175 7 -- list "$RS" 3175)" \
  "$(printf '%s\n' '[One]' '[Two]' '[Three]')"
# Clear, then Default: the installation's QUICKRES.INI and its first section.
check "INI Clear" equals "$(probe press "$RS" 3225 -- sleep 200 -- item "$RS" 3215 -- list "$RS" 3175)" ''
check "INI Default" equals "$(probe press "$RS" 3235 -- sleep 200 -- item "$RS" 3220 -- item "$RS" 3215 -- \
  list "$RS" 3175 -- selected "$RS" 3175)" \
  "$(printf '%s\n' 'C:\KELNA\RENDERER' QUICKRES.INI '[160x120, No AA]' '[320x240, No AA]' '[640x480, AA 0.3]' 0)"
check "scene Default" equals "$(probe press "$RS" 3240 -- sleep 200 -- item "$RS" 3210 -- item "$RS" 3205)" \
  "$(printf '%s\n' 'C:\KELNA\SCENES\OBJECTS' TORUS1.KLN)"
# Help and the two browsers (cancelled).
check "render settings: Help or a browser" probe press "$RS" 3021 -- box-says 'Help not available' "$help_file" 5000 OK -- \
  press "$RS" 3125 -- dialog 'Choose INI File' 10000 -- press 'Choose INI File' 2 -- closed 'Choose INI File' 5000 -- \
  press "$RS" 3135 -- dialog 'Render File' 10000 -- press 'Render File' 2 -- closed 'Render File' 5000 -- dialog "$RS" 100
# Cancel drops all of it.
check "Cancel does not close" probe set-item "$RS" 3005 '+W8 +H8 -F' -- press "$RS" 2 -- closed "$RS" 5000
shown=$(probe command $main 2015 -- dialog "$RS" 10000 -- item "$RS" 3205 -- item "$RS" 3215 -- selected "$RS" 3175 -- \
  item "$RS" 3005)
check "Cancel kept a change" equals "$shown" "$(printf '%s\n' a.kln PRESETS.INI 1 '+FN +OC:\T\dialog.png')"
# "Set but don't Render" keeps the changes and renders nothing.
check "Set but don't Render does not close" probe set-item "$RS" 3005 '+W32 +H24 +FN +OC:\T\dialog.png' -- \
  select "$RS" 3175 0 -- press "$RS" 3060 -- closed "$RS" 5000
shown=$(probe command $main 2015 -- dialog "$RS" 10000 -- item "$RS" 3005 -- selected "$RS" 3175)
check "Set but don't Render dropped a change" equals "$shown" "$(printf '%s\n' '+W32 +H24 +FN +OC:\T\dialog.png' 0)"
check "Set but don't Render rendered" equals "$(count_text 'Kelna finished')" 0
# Render renders with them.
check "Render does not render" probe press "$RS" 3045 -- closed "$RS" 5000 -- wait-messages 'Kelna finished' 1 30000
check "the render from the dialog differs from the native one" same_bytes "$work/native/preset.png" "$tdir/dialog.png"
check "the preset section is not the one chosen" contains "$(probe messages)" \
  "Preset INI file is 'C:\T\PRESETS.INI', section is '[One]'."

# The short settings dialog of the rerun commands: Cancel drops a change, Render reruns.
CL='Render Command Line'
check "2105: the command line" equals "$(probe command $main 2105 -- dialog "$CL" 10000 -- item "$CL" 3005)" \
  '+W32 +H24 +FN +OC:\T\dialog.png'
check "Cancel does not close" probe press "$CL" 3170 -- box-says 'Help not available' "$help_file" 5000 OK -- \
  set-item "$CL" 3005 'changed' -- press "$CL" 2 -- closed "$CL" 5000
seed_reruns
check "2500: Cancel kept a change" equals "$(probe command $main 2500 -- dialog "$CL" 10000 -- item "$CL" 3005)" \
  '+W32 +H24 +FN +OC:\T\dialog.png'
check "2500 and Render: no rerun" probe set-item "$CL" 3005 '' -- press "$CL" 3045 -- closed "$CL" 5000 -- \
  wait-messages 'Kelna finished' 2 30000
messages=$(probe messages)
check "no rerun note" contains "$messages" "Rendering file 'C:\T\a.kln' using rerun information."
check "no render folder note" contains "$messages" "Render directory is 'C:\T'."
check "the rerun's image differs from the native one" same_bytes "$work/native/preset.png" "$tdir/rerun.png"
check "the rerun file does not say Continue_Trace=Off" contains "$(tr -d '\r' <"$rerun/Rerun00.Ini")" 'Continue_Trace=Off'

# The file queue: its entries and settings; Remove, then Cancel keeps the queue; OK stores it.
FQ='File Queue'
shown=$(probe command $main 2045 -- dialog "$FQ" 10000 -- list "$FQ" 3020 -- item "$FQ" 3195 -- checked "$FQ" 3190 -- \
  checked "$FQ" 3200)
check "the queue dialog shows other settings" equals "$shown" \
  "$(printf '%s\n' 'C:\T\q0.kln' 'C:\T\q1.kln' 'C:\T\q2.kln' 'Queue has 3 entries' 1 0)"
# Its rows are as high as a line of the list-box font, Courier New of 8 points.
check "the queue's rows are not as high as the list-box font's lines" equals \
  "$(probe item-height "$FQ" 3020)" "$(probe font-height 'Courier New' 8 400)"
check "Remove File" equals "$(probe select "$FQ" 3020 1 -- press "$FQ" 3075 -- sleep 200 -- list "$FQ" 3020 -- \
  item "$FQ" 3195 -- selected "$FQ" 3020)" "$(printf '%s\n' 'C:\T\q0.kln' 'C:\T\q2.kln' 'Queue will have 2 entries' 0)"
check "Add File or Help" probe press "$FQ" 3070 -- dialog 'Add to Queue' 10000 -- press 'Add to Queue' 2 -- \
  closed 'Add to Queue' 5000 -- press "$FQ" 3021 -- box-says 'Help not available' "$help_file" 5000 OK
check "Remove File twice" equals "$(probe press "$FQ" 3075 -- press "$FQ" 3075 -- sleep 200 -- list "$FQ" 3020 -- \
  item "$FQ" 3195)" 'Queue will have 0 entries'
check "Cancel does not close" probe press "$FQ" 2 -- closed "$FQ" 5000 -- wait-state 2010 'text=C&lear Queue \(3 entries\)' 3000
check "OK does not close" probe command $main 2045 -- dialog "$FQ" 10000 -- select "$FQ" 3020 0 -- press "$FQ" 3075 -- \
  set-check "$FQ" 3190 0 -- press "$FQ" 1 -- closed "$FQ" 5000 -- wait-state 2010 '^2010 bar=e popup=e tool=- text=C&lear Queue \(2 entries\)' 3000
for kv in QueueCount=2 QueuedFile0='C:\T\q1.kln' QueuedFile1='C:\T\q2.kln' QueuedFile2= ReloadOnStartup=0; do
  check "[FileQueue] ${kv%%=*} after OK" equals "$(ini_value FileQueue "${kv%%=*}")" "${kv#*=}"
done
# AutoRender follows the box on OK only (with the queue emptied first, so that nothing renders).
check "AutoRender: Cancel" probe command $main 2010 -- command $main 2045 -- dialog "$FQ" 10000 -- \
  set-check "$FQ" 3200 1 -- press "$FQ" 2 -- closed "$FQ" 5000 -- wait-state 2005 '^2005 bar=e ' 100
check "AutoRender: OK" probe command $main 2045 -- dialog "$FQ" 10000 -- set-check "$FQ" 3200 1 -- press "$FQ" 1 -- \
  closed "$FQ" 5000 -- wait-state 2005 '^2005 bar=ec ' 3000

# The rerun list: a row for each rerun file, its statistics in the list dialog.
seed_reruns
shown=$(probe command $main 2110 -- dialog Rerun 10000 -- list Rerun 3050 -- selected Rerun 3050 -- enabled Rerun 3080)
check "the rerun rows" equals "$shown" \
  "$(printf '%s\n' 'a.kln\t0d 00h 01m 05s\tThu Dec 31 10:00:00 2026' 'b.kln\tNo Time\tNo Date' 0 1)"
check "rerun: Help" probe press Rerun 3021 -- box-says 'Help not available' "$help_file" 5000 OK
check "Statistics" equals "$(probe press Rerun 3085 -- dialog 'Render Statistics' 10000 -- list 'Render Statistics' 3030)" \
  "$(printf '%s\n' 'Pixels:  768' '          Total Time: 1 s')"
check "the statistics do not close" probe press 'Render Statistics' 1 -- closed 'Render Statistics' 5000 -- dialog Rerun 100
# A double click on the second row ends with its rerun file, and the short settings follow.
check "a double click does not choose the row" probe select Rerun 3050 1 -- notify Rerun 3050 2 -- closed Rerun 5000 -- \
  dialog "$CL" 5000 -- press "$CL" 2 -- closed "$CL" 5000

# About: its version text and its buttons.
check "About" probe command $main 2060 -- find KlnSplashWinClass 5000 -- post KlnSplashWinClass 0x201 0 0 -- \
  dialog 'About Kelna for Windows' 5000 -- \
  press 'About Kelna for Windows' 3055 -- box-says 'KLNLEGAL.DOC saved' 'C:\KELNA\KLNLEGAL.DOC' 5000 OK -- \
  press 'About Kelna for Windows' 3040 -- dialog 'Kelna Legal Statement [KLNLEGAL.DOC]' 5000 -- \
  press 'Kelna Legal Statement [KLNLEGAL.DOC]' 1 -- closed 'Kelna Legal Statement [KLNLEGAL.DOC]' 5000 -- \
  press 'About Kelna for Windows' 3012 -- box-says 'Help not available' "$help_file" 5000 OK -- \
  press 'About Kelna for Windows' 1 -- closed 'About Kelna for Windows' 5000
probe close $main >/dev/null
wait_program 30
check "exit code $code" equals "$code" 0
for kv in General:CommandLine= General:SecondaryINIFile='C:\T\PRESETS.INI' General:SecondaryINISection='[One]' \
  General:LastRenderPath='C:\T' General:LastRenderName=a.kln Renderer:AutoRender=1; do
  section=${kv%%:*}
  rest=${kv#*:}
  check "[$section] ${rest%%=*} on exit" equals "$(ini_value "$section" "${rest%%=*}")" "${rest#*=}"
done
rm -rf "$rerun" "$tdir/presets.ini"
end_case 'dialogs: render settings, command line, file queue, rerun, statistics, About; confirmed changes kept, cancelled ones dropped'

wine_desktop off
