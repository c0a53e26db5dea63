# GUI extensions: our logging extension (tests/windows/guiext) is loaded from the settings,
# sees every event, pixel and message of a render in order, and starts, stops and ends the
# program through its request callback; the variants that register wrongly are refused.
# Sourced by scripts/windows-frontend-check, whose helpers (begin_case, check, probe,
# klengine, ...) it uses.

main=KlnMainWinClass
cp "$build/harness/guiext/"*.dll "$tdir/"
# A second copy of the logger: a third extension to accept.
cp "$build/harness/guiext/klguiext.dll" "$tdir/klguiextb.dll"
# Every pixel of this scene is the background's pure green (its sphere lies behind the camera).
printf 'camera { location <0,0,-3> look_at 0 }\nbackground { rgb <0, 1, 0> }\nsphere { <0,0,-9>, 1 pigment { rgb 1 } }\n' \
  >"$tdir/green.kln"
# One section (profile section names are not case-sensitive): the switch and the DLLs.
extension_keys=('[GUIExtensions]' 'UseExtensions=1' 'ExtDll00=C:\T\klguiext.dll'
  'ExtDll01=C:\T\klguiext250.dll' 'ExtDll02=C:\T\klguiext102.dll' 'ExtDll03=C:\T\klguiextauthor.dll'
  'ExtDll05=C:\T\klguiext100.dll' 'ExtDll07=C:\T\nowhere.dll' 'ExtDll08=C:\T\klguiextb.dll'
  'ExtDll09=C:\T\klguiextmenu.dll')

# ext_log NAME: the lines the extension NAME.dll (in $log_dir, else C:\T) logged so far.
log_dir=
ext_log() { tr -d '\r' <"${log_dir:-$tdir}/$1.log" 2>/dev/null; }
# wait_log NAME TEXT COUNT: waits up to 20 s until the log holds the line TEXT COUNT times.
wait_log() {
  for _ in $(seq 200); do
    [[ $(ext_log "$1" | grep -cxF -- "$2") -ge $3 ]] && return 0
    sleep 0.1
  done
  echo "the log of $1 does not hold '$2' $3 times"
  return 1
}
# events NAME: its events in order, without the abort polls (8) and timer ticks (10), on one line.
events() { ext_log "$1" | awk '$1 == "event" && $2 != 8 && $2 != 10 { printf "%s%s %s", sep, $2, $3; sep = "|" }'; }
# every_pixel VERB NAME W H: the extension logged VERB exactly once for each pixel of a W x H picture.
every_pixel() {
  local got expected
  got=$(ext_log "$2" | awk -v v="$1" '$1 == v { print $2, $3 }' | sort)
  expected=$(for ((y = 0; y < $4; y++)); do for ((x = 0; x < $3; x++)); do echo "$x $y"; done; done | sort)
  [[ "$got" == "$expected" ]] || { echo "$1 pixels: $(wc -l <<<"$got") logged, $(($3 * $4)) expected"; return 1; }
}
# all_lines NAME VERB TEXT: the log has VERB lines, and every one ends in TEXT.
all_lines() {
  ext_log "$1" | awk -v v="$2" -v t="$3" '$1 == v { n++; if (substr($0, length($0) - length(t) + 1) != t) bad = $0 }
    END { if (n == 0) { print "no " v " lines"; exit 1 } if (bad != "") { print "not ending in the text: " bad; exit 1 } }'
}
matches() { [[ "$1" =~ $2 ]] || { echo "'$1' does not match /$2/"; return 1; }; }
in_order() { [[ "$1" == *"$2"*"$3"* ]] || { echo "'$2' then '$3' is not in: $1"; return 1; }; }
count_text() { grep -cF -- "$1" <<<"$(probe messages)"; }

# --- Loading: the good extensions are accepted with their menus 64 ids apart, each refusal
# has its message, and a render is seen whole, in order.
begin_case gui-extensions-render
rm -f "$tdir"/*.log
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=green.kln' 'CommandLine=+W16 +H12 +D -F' "${extension_keys[@]}"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
messages=$(probe messages)
check "the logger is not loaded" contains "$messages" \
  "GUI Extension 'Kelna logging extension' loaded from 'C:\\T\\klguiext.dll'"
check "no report address" contains "$messages" '  Report any problems to Kelna test team <tests@kelna.invalid>'
check "version 250 is not the wrong version" contains "$messages" \
  "GUI extension 'klguiext250.dll' ('Kelna logging extension') is wrong version (250)
  Contact Kelna test team <tests@kelna.invalid>"
check "version 102 is not for a later version" contains "$messages" \
  "GUI extension 'klguiext102.dll' ('Kelna logging extension') is for a later version of Kelna
  Contact Kelna test team at tests@kelna.invalid"
check "a placeholder author is not refused" contains "$messages" \
  "GUI extension 'klguiextauthor.dll' has invalid name/author/email. Contact author of add-in."
check "a missing DLL is not reported" contains "$messages" "Could not load GUI Extension DLL 'nowhere.dll'"
check "a menu id past the range is not refused" contains "$messages" \
  "GUI extension 'klguiextmenu.dll' ('Kelna logging extension') has invalid menu ID's"
check "version 100 is not accepted" contains "$messages" "loaded from 'C:\\T\\klguiext100.dll'"
check "the disclaimer does not come before the first extension" in_order "$messages" \
  'The makers of Kelna take no responsibility for GUI extensions' "Kelna logging extension' loaded"
# Accepted: klguiext (0x4000), klguiext100 (0x4040), klguiextb (0x4080); the refused ones got
# the id the next accepted one gets.
check "the first extension's first id is not 0x4000" contains "$(ext_log klguiext)" 'init id=4711 size=1072 offered=101 first=16384'
check "the second accepted extension's first id is not 0x4040" contains "$(ext_log klguiext100)" 'first=16448'
check "the third accepted extension's first id is not 0x4080" contains "$(ext_log klguiextb)" 'first=16512'
check "the refused menu was not offered 0x40C0" contains "$(ext_log klguiextmenu)" 'first=16576'
check "the placeholder item is still there" matches "$(probe state 65535)" '^65535 bar=- '
check "the extension's menu is not in the bar" matches "$(probe state 16385)" '^16385 bar=e'
check "the third extension's menu is not in the bar" matches "$(probe state 16512)" '^16512 bar=e'

probe command $main 2050 -- wait-messages 'Kelna finished' 1 30000 >/dev/null
check "the end of the render is not seen" wait_log klguiext 'event 2 0' 1
check "the events of a render are not 1, 6, 3 (16 x 12), 4, 5, 7, 2" equals "$(events klguiext)" \
  "1 0|6 0|3 786448|4 0|5 0|7 0|2 0"
check "version 100 does not see the same events" equals "$(events klguiext100)" "$(events klguiext)"
check "a render request during a render was not refused" contains "$(ext_log klguiext)" 'request 3 -> 3'
check "the render request during a render started one" equals "$(count_text 'Rendering started by GUI extension')" 0
check "not every pixel was plotted once" every_pixel plot klguiext 16 12
check "not every plot is green" all_lines klguiext plot ' 0 255 0'
check "not every pixel was seen before it was traced" every_pixel pre klguiext 16 12
check "not every pixel was seen after it was traced" every_pixel post klguiext 16 12
check "not every finished pixel was handed over" every_pixel assign klguiext 16 12
check "not every finished pixel is green" all_lines klguiext assign ' 0.000 1.000 0.000'
check "version 100 was handed finished pixels" lacks "$(ext_log klguiext100)" 'assign '
check "version 100 did not see the pixels traced" every_pixel post klguiext100 16 12
log_text=$(ext_log klguiext)
check "the render's messages are not seen between its events" in_order "$log_text" 'event 6 0' 'message 5 '
check "the statistics are not seen" contains "$log_text" 'message 9 '
check "the end of the render is not seen before event 2" in_order "$log_text" 'message 2 Kelna finished\n' 'event 2 0'
check "the front end's own lines are not seen" contains "$log_text" \
  'message 2 GUI Extension '"'"'Kelna logging extension'"'"' loaded from '

# The extension's menu: its state request with a wrong size is refused (5) and with the
# right one answered, an unknown request answers 6, a stop while idle 4, and a render it
# asks for starts (1).
probe command $main 16386 -- sleep 500 >/dev/null
check "the state with a wrong size was not refused" contains "$(ext_log klguiext)" 'request 1 -> 5'
check "the state does not name the home, settings and tool files" contains "$(ext_log klguiext)" \
  'state home=C:\KELNA\ settings=C:\KELNA\INI\KLENGINE.INI tools=C:\KELNA\INI\KLTOOLS.INI command=+W16 +H12 +D -F source=C:\T\green.kln rendering=0 last=0 extensions=1 queue=0'
probe command $main 16389 -- command $main 16385 -- sleep 500 >/dev/null
check "an unknown request does not answer 6" contains "$(ext_log klguiext)" 'request 99 -> 6'
check "a stop while idle does not answer 4" contains "$(ext_log klguiext)" 'request 4 -> 4'
check "a render asked for from the menu does not finish" probe command $main 16384 -- \
  wait-messages 'Kelna finished' 2 30000
check "the end of the render asked for is not seen" wait_log klguiext 'event 2 0' 2
check "the menu's render request was not answered 1" contains "$(ext_log klguiext)" 'request 3 -> 1'
check "the menu's render request is not announced" equals "$(count_text 'Rendering started by GUI extension')" 1
# A fatal error: the engine's exit and the render's end carry code 1.
check "a render of a bad scene does not end" probe copydata $main 2044 'C:\T\bad.kln' -- \
  wait-messages 'Returned from renderer (non-zero return value)' 1 30000
check "the end of the bad scene's render is not seen" wait_log klguiext 'event 2 1' 1
check "the bad scene's events do not end with 7 (1), 2 (1)" equals "$(events klguiext | tr '|' '\n' | tail -n 4 | paste -sd '|')" \
  "1 0|6 0|7 1|2 1"
probe close $main >/dev/null
wait_program 20
check "closing and the window's end are not seen before the extension's end" in_order "$(ext_log klguiext)" \
  $'event 13 0\nevent 14 0' $'request 1 -> 1\ndestroy id=4711'
end_case "GUI extensions: loaded and refused as they register; a render's events, pixels and messages seen in order"

# --- Requests from the render thread and the exit request: the command line an extension
# sets is used; a stop asked for after 20 pixels ends the render as a stop (-1); exit ends
# the program with 0, and every extension is destroyed.
begin_case gui-extensions-requests
rm -f "$tdir"/*.log
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=green.kln' 'CommandLine=+W16 +H12 +D -F' '[GUIExtensions]' \
  'UseExtensions=1' 'ExtDll00=C:\T\klguiext.dll'
KLGUIEXT_STOP_AFTER=20 KLGUIEXT_COMMAND_LINE='+W40 +H30 +D -F' KLGUIEXT_SCENE='C:\T\a.kln' klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
probe command $main 16387 -- sleep 300 -- command $main 2050 -- wait-messages 'Rendering stopped by GUI extension' 1 30000 >/dev/null
check "the end of the stopped render is not seen" wait_log klguiext 'event 2 -1' 1
check "the state was not set" contains "$(ext_log klguiext)" 'request 2 -> 1'
# The display is closed while the stopped render is cleared away.
check "the stopped render's events are not 1, 6, 3 (40 x 30), 5, 7 (-1), 2 (-1)" equals "$(events klguiext)" \
  "1 0|6 0|3 1966120|5 0|7 -1|2 -1"
check "the stop from the render thread was not answered 1" contains "$(ext_log klguiext)" 'request 4 -> 1'
check "the render did not stop at the next pixel" equals "$(ext_log klguiext | grep -c '^post ')" 20
check "the scene the extension set was not rendered" contains "$(probe messages)" "Preset source file is 'C:\\T\\a.kln'."
probe command $main 16388 >/dev/null
wait_program 15
check "the exit request did not end the program with 0" equals "$code" 0
check "the exit request is not announced" contains "$(ext_log klguiext)" 'message 2 Exit requested by GUI extension\n'
check "the extension was not destroyed last" equals "$(ext_log klguiext | tail -n 1)" 'destroy id=4711'
end_case "GUI extensions: state set, a stop from the render thread, the exit request"

# --- Files offered: a file no renderer takes goes to the extension (code 1 from another
# program's render request) and is taken; a scene is never offered.  The window's events and
# the menu help.  Switched off by the menu, the extensions hear nothing and their requests
# are answered 0; off in the settings, none is loaded.
begin_case gui-extensions-files
rm -f "$tdir"/*.log
seed_ini 'LastRenderPath=C:\T' 'LastRenderName=green.kln' 'CommandLine=+W16 +H12 +D -F' '[GUIExtensions]' \
  'UseExtensions=1' 'ExtDll00=C:\T\klguiext.dll'
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
probe copydata $main 2044 'C:\T\picture.ext' -- sleep 1000 -- copydata $main 2044 'C:\T\green.kln' -- \
  wait-messages 'Kelna finished' 1 30000 >/dev/null
check "the file was not offered with code 1" contains "$(ext_log klguiext)" 'drag 1 C:\T\picture.ext'
check "a scene was offered" lacks "$(ext_log klguiext)" 'drag 1 C:\T\green.kln'
check "the taken file was rendered" equals "$(count_text 'Kelna finished')" 1
# The window's events: the tool menu reloaded (9), the timer (10, its ticks growing), minimised
# and restored (11).
probe command $main 2800 -- post $main 0x112 0xF020 0 >/dev/null
check "minimised is not seen" wait_log klguiext 'event 11 1' 1
probe post $main 0x112 0xF120 0 >/dev/null
check "restored is not seen" wait_log klguiext 'event 11 0' 1
check "the tool menu's reload is not seen" contains "$(ext_log klguiext)" 'event 9 0'
check "the timer's ticks do not grow by one" equals "$(ext_log klguiext | awk '$1 == "event" && $2 == 10 { if (n && $3 != last + 1) bad = 1; last = $3; n++ }
  END { print (n >= 2 && !bad) ? "ok" : "n=" n }')" ok
check "restored is seen before minimised" in_order "$(events klguiext)" '11 1' '11 0'
# Menu help comes from the owner of the item; switched off, the extensions hear nothing.
probe sleep 1000 -- post $main 0x11F 16386 0 -- sleep 300 >/dev/null
check "the extension's item has not its help" equals "$(probe status)" 'Logging extension item 2'
events_before=$(events klguiext)
probe command $main 2435 -- command $main 2050 -- wait-messages 'Kelna finished' 2 30000 -- sleep 500 -- \
  post $main 0x11F 16387 0 -- sleep 300 >/dev/null
check "switched off, the extension's item does not say so" equals "$(probe status)" 'Extensions Disabled'
check "switched off, the extension saw a render" equals "$(events klguiext)" "$events_before"
probe close $main >/dev/null
wait_program 20
check "switched off, a request was not answered 0" equals "$(ext_log klguiext | tail -n 2 | head -n 1)" 'request 1 -> 0'
rm -f "$tdir"/*.log
seed_ini '[GUIExtensions]' 'UseExtensions=0' 'ExtDll00=C:\T\klguiext.dll'
klengine
check "start-up without extensions does not finish" probe wait-messages 'This Windows front end' 1 20000
check "an extension was loaded while they are off" lacks "$(probe messages)" 'GUI Extension'
check "the switched-off extension was called" no_file "$tdir/klguiext.log"
probe close $main >/dev/null
wait_program 20
end_case "GUI extensions: files offered and taken, scenes not offered; none loaded while off"

# --- Shell-outs go to the extension first, and the exit code it gives is the command's; a
# forbidden one reaches no extension.  A finished pixel the extension changes is what the
# image file gets.  The DLL is named without a folder: it is taken from the program's folder.
begin_case gui-extensions-shell-outs-and-pixels
log_dir="$home/bin"
cp "$build/harness/guiext/klguiext.dll" "$home/bin/"
rm -f "$log_dir"/*.log
seed_ini '[GUIExtensions]' 'UseExtensions=1' 'ExtDll00=klguiext.dll'
KLGUIEXT_TAKE_SYSTEM=1 klengine /EXIT /RENDER 'C:\T\green.kln' +W8 +H6 -F 'Pre_Scene_Command=C:\T\kltouch.exe C:\T\pre.mark' \
  'Post_Scene_Command=C:\T\kltouch.exe C:\T\post.mark'
wait_program 60
check "the render with shell-outs taken by the extension failed: $code" equals "$code" 0
check "the extension was not loaded from the program's folder" contains "$(ext_log klguiext)" 'init id=4711'
check "the shell-outs were not offered in order" in_order "$(ext_log klguiext)" 'system C:\T\kltouch.exe C:\T\pre.mark' \
  'system C:\T\kltouch.exe C:\T\post.mark'
check "a command the extension took ran" no_file "$tdir/pre.mark"
check "a command the extension took ran" no_file "$tdir/post.mark"
KLGUIEXT_TAKE_SYSTEM=1 klengine /EXIT /RENDER 'C:\T\green.kln' +W8 +H6 -F 'Pre_Scene_Command=C:\T\klexit.exe 0' \
  Pre_Scene_Return=F
wait_program 60
check "the extension's exit code 7 with action F: exit code $code, expected 1" equals "$code" 1
KLGUIEXT_TAKE_SYSTEM=1 klengine /NOEXEC /EXIT /RENDER 'C:\T\green.kln' +W8 +H6 -F \
  'Pre_Scene_Command=C:\T\kltouch.exe C:\T\noexec.mark'
check "no security box" probe box 'Security warning' 20000 OK
wait_program 30
check "a forbidden shell-out was offered" lacks "$(ext_log klguiext)" 'system C:\T\kltouch.exe C:\T\noexec.mark'
check "the forbidden command ran" no_file "$tdir/noexec.mark"
# The extension makes every finished pixel's red full: the green picture is written yellow.
printf 'camera { location <0,0,-3> look_at 0 }\nbackground { rgb <1, 1, 0> }\nsphere { <0,0,-9>, 1 pigment { rgb 1 } }\n' \
  >"$work/native/yellow.kln"
(cd "$work/native" && timeout 60 "$native_exe" +Iyellow.kln +W8 +H6 -D +FN +Oyellow.png >yellow.stderr 2>&1)
# With /DEBUG the start-up log holds the failures, with the system's error, and the summary.
seed_ini '[GUIExtensions]' 'UseExtensions=1' 'ExtDll00=klguiext.dll' 'ExtDll01=C:\T\nowhere.dll'
rm -f "$drive_c/kelna.dbg"
KLGUIEXT_ASSIGN_RED=1 klengine /DEBUG /EXIT /RENDER 'C:\T\green.kln' +W8 +H6 -D +FN '+OC:\T\assigned.png'
wait_program 60
check "the render whose pixels the extension changed failed: $code" equals "$code" 0
check "the image is not the changed pixels" same_bytes "$tdir/assigned.png" "$work/native/yellow.png"
debug_log=$(tr -d '\r' <"$drive_c/kelna.dbg" 2>/dev/null)
check "the start-up log lacks the failure" contains "$debug_log" \
  "Could not load GUI Extension DLL 'C:\\T\\nowhere.dll' (system error 126)"
check "the start-up log lacks the summary" contains "$debug_log" $'GUI extension summary:\n  DLL klguiext.dll\n    Name Kelna logging extension'
check "the summary lacks the menu and instance" matches "$debug_log" 'FirstMenuItem 16384 InstanceID 4711 hMenu '
log_dir=
end_case "GUI extensions: shell-outs taken with their exit code, none under NOEXEC; changed pixels in the image"
