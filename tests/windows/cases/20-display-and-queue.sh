# What a user sees while rendering: the picture in the render window (24-bit, and the 8-bit
# colour cube with its dither), a dragged region rendered alone, scrolling and stretching,
# the message window's lines and scrolling, the file queue and dropped files, the tray, and
# the private messages from other programs.  Sourced by scripts/windows-frontend-check,
# whose helpers (begin_case, check, probe, klengine, ...) it uses.

pixels_tool="$root/tests/windows/harness/display_pixels.py"
klxdrop="$(dirname "$native_exe")/tests/windows/xdnd/klxdrop"
# The main window on the left, the render window to its right: screenshots need them apart.
window_places=('[MainWindow]' 'NormalPositionLeft=0' 'NormalPositionTop=0' 'NormalPositionRight=560'
  'NormalPositionBottom=700' '[RenderWindow]' 'NormalPositionX=600' 'NormalPositionY=60')
# A scene that renders in no time at any size.
printf 'camera { location <0,0,-3> look_at 0 }\nbackground { rgb <0.2, 0.4, 0.6> }\nsphere { 0, 1 pigment { rgb <1, 0.8, 0.2> } }\n' \
  >"$tdir/flat.kln"

# in_order TEXT A B: A appears in TEXT, and B after it.
in_order() { [[ "$1" == *"$2"*"$3"* ]] || { echo "'$2' then '$3' is not in: $1"; return 1; }; }

# render_shot FILE WIDTH HEIGHT: the top-left WIDTH x HEIGHT pixels of the render window's
# client area, as the X server shows them.
render_shot() {
  local xid
  xid=$(probe xid KlnRenderWinClass) || return 1
  import -window "$xid" -crop "${2}x${3}+0+0" +repage "$1"
}

# --- The picture: 8-bit at start-up (Use8BitMode), then 24-bit after command 2055; a region
# dragged with the mouse renders alone; the closed window comes back with its picture.
begin_case picture
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=a.kln' 'CommandLine=+W64 +H48 +D +FN +OC:\T\shown.png' \
  '[RenderWindow]' 'Use8BitMode=1' "${window_places[@]}"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
check "no 8-bit line after the banner" in_order "$(probe messages)" 'This Windows front end' \
  'Using 8-bit dithered internal bitmap (menu setting)'
probe command KlnMainWinClass 2050 -- wait-messages 'Kelna finished' 1 30000 -- \
  wait-title KlnRenderWinClass '^Render Window$' 5000 -- sleep 300 >/dev/null
check "no screenshot of the 8-bit picture" render_shot "$case_dir/cube.png" 64 48
check "the 8-bit picture is not the image reduced to the cube by the dither" \
  python3 "$pixels_tool" cube "$case_dir/cube.png" "$work/native/small.png"
probe command KlnMainWinClass 2055 -- wait-messages 'Using 24-bit internal bitmap' 1 3000 -- \
  command KlnMainWinClass 2050 -- wait-messages 'Kelna finished' 2 30000 -- \
  wait-title KlnRenderWinClass '^Render Window$' 5000 -- sleep 300 >/dev/null
check "no screenshot of the 24-bit picture" render_shot "$case_dir/full.png" 64 48
check "the 24-bit picture differs from the rendered image" \
  python3 "$pixels_tool" same "$case_dir/full.png" "$work/native/small.png"
# A drag of 2 pixels asks nothing.
probe mouse KlnRenderWinClass down 20 20 -- mouse KlnRenderWinClass move 22 40 -- \
  mouse KlnRenderWinClass up 22 40 >/dev/null
check "a drag of 2 pixels asks to render" probe no-box 'Render region' 1000
check "the title does not follow the drag" probe mouse KlnRenderWinClass down 10 8 -- \
  mouse KlnRenderWinClass move 40 30 -- wait-title KlnRenderWinClass '^10,8 - 40,30$' 3000
probe mouse KlnRenderWinClass up 40 30 >/dev/null
check "no region question" equals "$(probe box 'Render region' 5000 OK)" \
  "$(printf 'Selection is 10,8 to 40,30\n\nPress OK to render this region now.\n(You may shift-drag to set a permanent region next time).')"
check "the region render does not finish" probe wait-messages 'Kelna finished' 3 30000 -- \
  wait-title KlnRenderWinClass '^Render Window$' 5000 -- sleep 300
check "the region options are not the one-shot switches of the region" contains "$(probe messages)" \
  "Selected render region is '$(python3 "$pixels_tool" region-text 10 8 40 30 64 48 | sed 's/^ //')'."
check "no screenshot of the region" render_shot "$case_dir/region.png" 64 48
check "the region render shows other pixels than the region's" \
  python3 "$pixels_tool" same "$case_dir/region.png" "$work/native/small.png" 10 8 40 30
# Without a selection the title names the pixel under the mouse.
check "no pixel under the mouse in the title" probe post KlnRenderWinClass 0x200 0 $(((12 << 16) | 34)) -- \
  wait-title KlnRenderWinClass '^34,12$' 3000
# With Shift the region is for the command line: asked for, then cancelled here.
probe mouse KlnRenderWinClass down 5 5 shift -- mouse KlnRenderWinClass move 20 20 shift -- \
  mouse KlnRenderWinClass up 20 20 shift >/dev/null
check "no question for a shift-drag" equals "$(probe box 'Render region' 5000 CANCEL)" \
  "$(printf 'Selection is 5,5 to 20,20\n\nPress OK to append this region to the command-line.\n')"
probe command KlnMainWinClass 2195 -- gone KlnRenderWinClass 5000 -- command KlnMainWinClass 2030 -- \
  find KlnRenderWinClass 5000 -- sleep 500 >/dev/null
check "no screenshot after Re-Display" render_shot "$case_dir/again.png" 64 48
check "Re-Display shows another picture" same_bytes "$case_dir/region.png" "$case_dir/again.png"
# The region served one render: the next one is whole, and the saved command line is the user's.
check "the render after the region does not finish" probe command KlnMainWinClass 2050 -- \
  wait-messages 'Kelna finished' 4 30000
check "the region was used twice" equals "$(probe messages | grep -c 'Selected render region')" 1
# Shift-drag and OK: the render settings dialog shows the region at the end of the command
# line; cancelled, the user's command line stays.
probe mouse KlnRenderWinClass down 5 5 shift -- mouse KlnRenderWinClass move 20 20 shift -- \
  mouse KlnRenderWinClass up 20 20 shift -- box 'Render region' 5000 OK >/dev/null
shown=$(probe dialog 'Render Settings' 10000 -- item 'Render Settings' 3005 | tail -n 1)
case "$shown" in
  '+W64 +H48 +D +FN +OC:\T\shown.png +sc'?*' +sr'?*' +ec'?*' +er'?*) region_shown=1 ;;
  *) region_shown=0 ;;
esac
check "the render settings dialog shows '$shown'" equals "$region_shown" 1
probe press 'Render Settings' 2 -- closed 'Render Settings' 5000 >/dev/null
probe close KlnMainWinClass >/dev/null
wait_program 30
check "exit code $code" equals "$code" 0
check "the saved command line is not the user's" equals "$(ini_value General CommandLine)" '+W64 +H48 +D +FN +OC:\T\shown.png'
end_case 'render window: 8-bit cube and dither, 24-bit exact, a dragged region renders alone, Re-Display'

# --- A picture larger than the screen: the window fits the screen with scroll bars, and
# the pixel under the mouse follows the scrolling; maximised, the picture is stretched.
begin_case render-window
seed_ini "${window_places[@]}"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
# A command line handed over as a second instance would.
probe copydata KlnMainWinClass 0x4B4C4E48 '+IC:\T\flat.kln +W1200 +H900 +D -F' -- \
  wait-messages 'Kelna finished' 1 60000 -- wait-title KlnRenderWinClass '^Render Window$' 5000 >/dev/null
read -r outer_w outer_h <<<"$(probe outer KlnRenderWinClass)"
check "the window of a 1200x900 picture is ${outer_w}x$outer_h, more than 960x720" \
  bash -c "[[ $outer_w -le 960 && $outer_h -le 720 ]]"
check "scrolled by 200 and 100: the title does not name the picture's pixel" \
  probe scroll KlnRenderWinClass h thumb 200 -- scroll KlnRenderWinClass v thumb 100 -- \
  post KlnRenderWinClass 0x200 0 $(((10 << 16) | 10)) -- wait-title KlnRenderWinClass '^210,110$' 3000
# A page down moves by the client height, at most to the bottom; a line up by one pixel.
read -r _ _ client_w client_h <<<"$(probe rect KlnRenderWinClass)"
paged=$((100 + client_h < 900 - client_h ? 100 + client_h : 900 - client_h))
check "a page down and a line up: the title does not follow" \
  probe scroll KlnRenderWinClass v pagedown -- scroll KlnRenderWinClass v lineup -- \
  post KlnRenderWinClass 0x200 0 $(((10 << 16) | 10)) -- wait-title KlnRenderWinClass "^210,$((10 + paged - 1))\$" 3000
# Minimising the main window hides the render window (KeepAboveMain); restoring shows it.
check "the render window stays when the main window is minimised" probe post KlnMainWinClass 0x112 0xF020 0 -- \
  wait-visible KlnRenderWinClass 0 5000
check "the render window does not come back with the main window" probe post KlnMainWinClass 0x112 0xF120 0 -- \
  wait-visible KlnRenderWinClass 1 5000
# Maximised (WM_SYSCOMMAND SC_MAXIMIZE), the picture fills the client area.
probe post KlnRenderWinClass 0x112 0xF030 0 -- sleep 500 >/dev/null
read -r _ _ client_w client_h <<<"$(probe rect KlnRenderWinClass)"
check "maximised: the pixel under the mouse is not scaled from the client area" \
  probe post KlnRenderWinClass 0x200 0 $(((300 << 16) | 400)) -- \
  wait-title KlnRenderWinClass "^$((400 * 1200 / client_w)),$((300 * 900 / client_h))\$" 3000
probe close KlnMainWinClass >/dev/null
wait_program 30
check "exit code $code" equals "$code" 0
end_case 'render window: fits the screen, scrolls, stretches when maximised; the title names the pixel under the mouse'

# --- The message window: the engine's banner, warnings and statistics in order, page by
# page through Copy Pane; the ring of 1024 lines keeps the newest.
begin_case message-window
{
  echo '#warning "first warning of the scene\n"'
  cat "$tdir/flat.kln"
} >"$tdir/warn.kln"
{
  echo '#declare I = 0;'
  echo '#while (I < 1100) #debug concat("line ", str(I, 0, 0), "\n") #declare I = I + 1; #end'
  cat "$tdir/flat.kln"
} >"$tdir/lines.kln"
seed_ini 'CommandLine=+W16 +H12 -F' '[Messages]' 'KeepMessages=0' "${window_places[@]}"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
probe copydata KlnMainWinClass 0x4B4C4E48 '+IC:\T\warn.kln -F' -- wait-messages 'Kelna finished' 1 30000 >/dev/null
# Probe output goes to files: a command substitution would drop the empty divider line at the end.
probe messages >"$case_dir/all.txt"
# Page by page from the top, and the newest page after the End key.
probe scroll KlnMainWinClass/KlnMessageWinClass v top -- copy-pane -- print '@@' -- \
  scroll KlnMainWinClass/KlnMessageWinClass v pagedown -- copy-pane -- print '@@' -- \
  scroll KlnMainWinClass/KlnMessageWinClass v pagedown -- copy-pane -- print '@@' -- \
  key KlnMainWinClass 0x23 -- sleep 300 -- copy-pane >"$case_dir/pages.txt"
check "the pages of Copy Pane are not the window's lines" python3 - "$case_dir/all.txt" "$case_dir/pages.txt" <<'EOF'
import sys
lines = open(sys.argv[1]).read().split("\n")[:-1]
*paged, end = [p.split("\n")[:-1] for p in open(sys.argv[2]).read().split("@@\n")]
# A page down moves by the whole rows in view, one fewer than the rows shown when the last
# is cut by the window's edge; the last page ends with the newest line.
shown = len(paged[0])
fits = [rows for rows in (shown, shown - 1) if rows > 0 and all(
    page == lines[min(k * rows, len(lines) - rows):][:len(page)] for k, page in enumerate(paged))]
if not fits:
    sys.exit("the pages are not the window's lines page by page (%d lines, %d a page)" % (len(lines), shown))
if len(lines) <= shown:
    sys.exit("only %d lines: too few to page through" % len(lines))
if end != lines[-len(end):] or len(end) < fits[0]:
    sys.exit("End does not show the newest lines")
order = ["Kelna Ray Tracer Version", "first warning of the scene", "Total Time:", "Kelna finished"]
at = [next((i for i, l in enumerate(lines) if o in l), -1) for o in order]
if -1 in at or at != sorted(at):
    sys.exit("banner, warning, statistics and end are not in order: %r" % at)
EOF
# The ring is cleared when the render starts: its last line comes before the new end.
probe copydata KlnMainWinClass 0x4B4C4E48 '+IC:\T\lines.kln -F' -- wait-messages 'line 1099' 1 60000 -- \
  wait-messages 'Kelna finished' 1 60000 >/dev/null
probe messages >"$case_dir/ring.txt"
probe scroll KlnMainWinClass/KlnMessageWinClass v top -- copy-pane >"$case_dir/top.txt"
check "the ring does not keep the newest 1024 lines" python3 - "$case_dir/ring.txt" "$case_dir/top.txt" <<'EOF'
import re, sys
lines = open(sys.argv[1]).read().split("\n")[:-1]
top = open(sys.argv[2]).read().split("\n")[:-1]
if len(lines) != 1024:
    sys.exit("%d lines in the ring" % len(lines))
numbers = [int(m.group(1)) for m in (re.fullmatch(r"line (\d+)", l) for l in lines) if m]
if not numbers or numbers[-1] != 1099 or numbers != list(range(numbers[0], 1100)) or numbers[0] == 0:
    sys.exit("the numbered lines are not the newest ones without a gap: %r .. %r" % (numbers[:2], numbers[-2:]))
if top != lines[:len(top)]:
    sys.exit("the top of the window is not the oldest line kept")
if "Kelna finished" not in lines[-3:]:
    sys.exit("the last lines are not the newest: %r" % lines[-3:])
EOF
# The font dialog (command 2175): OK keeps a font of the settings' kind.
probe command KlnMainWinClass 2175 -- box Font 10000 OK -- gone '#32770' 5000 >/dev/null
probe close KlnMainWinClass >/dev/null
wait_program 30
check "the chosen font is not saved as points and a face" bash -c \
  "[[ '$(ini_value Messages FontSize)' =~ ^([6-9]|1[0-2])\$ && -n '$(ini_value Messages Font)' ]]"
end_case 'message window: banner, warning and statistics in order page by page; 1024 lines keep the newest'

# --- The file queue from the settings, then files dropped on the window, render one after
# another; a full queue refuses the rest.
begin_case file-queue
mkdir -p "$tdir/q"
rm -f "$tdir/q/"*
for n in 1 2 3 4 5; do cp "$tdir/flat.kln" "$tdir/q/s$n.kln"; done
: >"$tdir/q/notes.txt"
seed_ini 'CommandLine=+W32 +H24 +FN' '[FileQueue]' 'ReloadOnStartup=1' 'QueueCount=3' \
  'QueuedFile0=C:\T\q\s1.kln' 'QueuedFile1=C:\T\q\s2.kln' 'QueuedFile2=C:\T\q\s3.kln' "${window_places[@]}"
klengine
check "no 'Loaded 3 entries into file queue'" probe wait-messages 'Loaded 3 entries into file queue' 1 20000
# The first is taken out while the other two wait in the settings.
for _ in $(seq 100); do [[ "$(ini_value FileQueue QueueCount)" == 2 ]] && break; sleep 0.1; done
check "the saved queue does not hold two while the first renders" equals "$(ini_value FileQueue QueueCount)" 2
check "the queue does not render" probe wait-messages 'Kelna finished' 3 30000
for n in 1 2 3; do check "s$n.png was not rendered" is_file "$tdir/q/s$n.png"; done
check "the queue does not render in order" equals \
  "$(probe messages | grep '^Preset source file' | sed 's/.*\\//; s/.\.$//' | paste -sd ' ')" 's1.kln s2.kln s3.kln'
check "the saved queue is not empty at the end" equals "$(ini_value FileQueue QueueCount)" 0
if [[ -x "$klxdrop" ]]; then
  read -r main_x main_y main_w main_h <<<"$(probe rect KlnMainWinClass)"
  drop_x=$((main_x + main_w / 2)) drop_y=$((main_y + main_h / 2))
  check "the window does not take a drop" "$klxdrop" "$drop_x" "$drop_y" "$tdir/q/s4.kln" "$tdir/q/notes.txt" \
    "$tdir/q/s5.kln"
  check "the dropped files do not render" probe wait-messages 'Kelna finished' 5 30000
  messages=$(probe messages)
  check "no queue entry 2 for s5.kln" contains "$messages" "File 'C:\\T\\q\\s5.kln' dropped as queue entry 2"
  check "the text file is not refused" contains "$messages" \
    "Dropped file 'C:\\T\\q\\notes.txt' ignored (must be .KLN, .INC, or .INI if destination is renderer)"
  for n in 4 5; do check "s$n.png was not rendered" is_file "$tdir/q/s$n.png"; done
  # A dropped .bmp becomes the message window's tile; one that is no picture is refused.
  convert -size 8x8 xc:'rgb(200,30,40)' -type truecolor "BMP3:$tdir/q/tile.bmp"
  head -c 60 "$tdir/q/tile.bmp" >"$tdir/q/cut.bmp"
  check "the tiles are not taken" "$klxdrop" "$drop_x" "$drop_y" "$tdir/q/tile.bmp" "$tdir/q/cut.bmp"
  check "no refusal of the cut .bmp" equals "$(probe box Error 5000 OK)" 'Failed to load bitmap file'
  probe gone '#32770' 5000 -- sleep 300 >/dev/null
  import -window "$(probe xid KlnMainWinClass)" -crop 200x200+0+0 +repage "$case_dir/tile.png"
  check "the message window's background is not the dropped tile" equals \
    "$(convert "$case_dir/tile.png" -format %c histogram:info:- | sort -rn | head -n 1 | grep -o 'srgb([0-9,]*)')" \
    'srgb(200,30,40)'
  # With AutoRender off (command 2005) the queue only fills: 130 files give 128 entries.
  many=()
  for n in $(seq 130); do many+=("$tdir/q/m$n.kln"); done
  probe command KlnMainWinClass 2005 >/dev/null
  check "130 files are not taken" "$klxdrop" "$drop_x" "$drop_y" "${many[@]}"
  check "no refusal of file 130" probe wait-messages "render queue full ; file 'C:\\T\\q\\m130.kln' ignored" 1 10000
  check "two refused" equals "$(probe messages | grep -c 'render queue full')" 2
  check "the saved queue does not hold 128" equals "$(ini_value FileQueue QueueCount)" 128
  check "QueuedFile127" equals "$(ini_value FileQueue QueuedFile127)" 'C:\T\q\m128.kln'
  probe command KlnMainWinClass 2010 -- sleep 300 >/dev/null
  check "Clear Queue leaves keys" equals "$(ini_value FileQueue QueueCount),$(ini_value FileQueue QueuedFile0)" 0,
else
  echo "      klxdrop is missing: dropped files are not checked" >>"$details"
  case_ok=0
fi
probe close KlnMainWinClass >/dev/null
wait_program 30
end_case 'file queue: the saved queue and dropped files render in order; a full queue refuses the rest'

# --- Messages from other programs: 2024 (hand-over), 2044 (render a file, stop while busy),
# 2224 (open a file in the editor), the tray notification 2124; bogus addresses and
# lengths are never read.
begin_case private-messages
seed_ini 'CommandLine=+W64 +H48 +FN +OC:\T\asked.png' "${window_places[@]}"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
check "2224 with length 0 answers" equals "$(probe send KlnMainWinClass 2224 0 0)" 0
check "2224 with a foreign address answers" equals "$(probe send KlnMainWinClass 2224 5 0x12345678)" 0
check "2224 by WM_COPYDATA without a terminator answers" equals "$(probe copydata KlnMainWinClass 2224 abcdef 6)" 0
check "2224 by WM_COPYDATA with a name answers" equals "$(probe copydata KlnMainWinClass 2224 'C:\T\a.kln')" 0
check "2044 with a foreign address idle answers" probe post KlnMainWinClass 2044 0 0x12345678 -- \
  wait-messages 'Render-file message without a file of this program ignored' 1 3000
check "2044 by WM_COPYDATA with 300 characters answers" equals "$(probe copydata KlnMainWinClass 2044 "C:\\$(printf 'x%.0s' $(seq 300))")" 0
messages=$(probe messages)
for refusal in 'zero-length wParam' 'bad paramstr address' 'non-NULL terminated paramstr'; do
  check "no refusal '$refusal'" equals "$(grep -c "External application or GUIEXT sent $refusal for GUIEXT_CREATE_EDITOR" <<<"$messages")" 1
done
check "no refusal of the long name" contains "$messages" 'Render request from another program with no usable file name ignored'
check "2044 by WM_COPYDATA does not render the file" probe copydata KlnMainWinClass 2044 'C:\T\a.kln' -- \
  wait-messages 'Kelna finished' 1 30000
check "the file asked for differs from the native image" same_bytes "$work/native/small.png" "$tdir/asked.png"
probe copydata KlnMainWinClass 0x4B4C4E48 '+IC:\T\long.kln +W1600 +H1200 +A0.0 +R3 -F' >/dev/null
check "the long render shows no progress" probe wait-title KlnMainWinClass '^long\.kln:line [0-9]+ \(of 1200\)$' 20000
probe post KlnMainWinClass 2024 1 0 >/dev/null
check "2024 with a demo while rendering: no refusal box" contains "$(probe box Warning 5000 OK)" \
  'Cannot accept new command - already rendering'
# Without a window manager Wine takes about 2 s to take a window off the screen; the box is
# gone first, so that the stop is timed alone.
probe gone '#32770' 5000 >/dev/null
stop_ms=$(probe post KlnMainWinClass 2044 0 0 -- wait-messages 'Returned from renderer (non-zero return value)' 1 5000)
check "2044 while busy does not stop the render" at_most "${stop_ms% ms}" 1000
check "after the stop the title is not idle" probe wait-title KlnMainWinClass '^Kelna for Windows$' 3000
check "2440 does not hide the window in the tray" probe command KlnMainWinClass 2440 -- wait-visible KlnMainWinClass 0 3000
check "a double click on the tray icon (2124) does not restore it" probe post KlnMainWinClass 2124 0 0x203 -- \
  wait-visible KlnMainWinClass 1 3000
check "2024 does not restore the window from the tray" probe command KlnMainWinClass 2440 -- \
  wait-visible KlnMainWinClass 0 3000 -- post KlnMainWinClass 2024 0 0 -- wait-visible KlnMainWinClass 1 3000
probe close KlnMainWinClass >/dev/null
wait_program 30
check "the program does not close cleanly: $code" equals "$code" 0
end_case "messages 2024, 2044 (stop in ${stop_ms:-?}), 2224, 2124 and WM_COPYDATA from another program; bogus ones are refused"
