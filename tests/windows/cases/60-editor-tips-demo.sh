# The editor DLL (our stand-in tabedit.dll, which logs every call it gets), the tip of the
# day, the legal statement and the demo.  Sourced by scripts/windows-frontend-check, whose
# helpers (begin_case, check, probe, klengine, ...) it uses.

main=KlnMainWinClass
tabedit_log="$home/bin/tabedit.log"

# use_editor VARIANT: that build of the stand-in in the program's folder (none: no DLL), no
# log, no saved editor state, nothing in the scene folder.
use_editor() {
  rm -f "$home/bin/tabedit.dll" "$tabedit_log" "$home/bin/tabedit.ini" "$tdir/tabedit.dll" "$tdir/tabedit.log"
  [[ $1 == none ]] || cp "$build/tabedit/$1/tabedit.dll" "$home/bin/"
}

# in_order FILE TEXT...: lines beginning with these texts follow one another in the file.
in_order() {
  local file=$1 last=0 n text
  shift
  for text; do
    # The text through the environment: awk would read backslashes in it as escapes.
    n=$(tr -d '\r' <"$file" 2>/dev/null |
      t=$text awk -v after="$last" 'NR > after && index($0, ENVIRON["t"]) == 1 { print NR; exit }')
    [[ -n "$n" ]] || { echo "no line '$text' after line $last of $file:"; grep -v '^PassOnMessage' "$file"; return 1; }
    last=$n
  done
}

# log_has TEXT: waits up to 10 s for a line of the editor's log beginning with the text (the
# program calls the editor once the render thread has ended).
log_has() {
  for _ in $(seq 100); do
    [[ $(lines_with "$tabedit_log" "$1") -gt 0 ]] && return 0
    sleep 0.1
  done
  echo "no line '$1' in $tabedit_log"
  return 1
}

more_than() { [[ "$1" =~ ^[0-9]+$ && $1 -gt $2 ]] || { echo "$1 is not above $2"; return 1; }; }

# lines_with FILE TEXT: how many lines begin with the text.
lines_with() { tr -d '\r' <"$1" | t=$2 awk 'index($0, ENVIRON["t"]) == 1 { n++ } END { print n + 0 }'; }

# A scene whose first line prints a text: once that line is commented out in the editor, a
# render shows whether the editor saved it first.
edit_scene() { { echo '#debug "from the file\n"'; cat scenes/windows-check.kln; } >"$tdir/w.kln"; }
editor_settings=('UseEditors=1' 'DropToEditor=1' 'CommandLine=+W32 +H24 -F -D')

# --- The calls of a session: start-up, an edited file saved before its render, the message tab
# during the render, a file from another program, a parse error shown at its line, closing.
begin_case editor-calls
seed_ini "${editor_settings[@]}"
use_editor good
edit_scene
# The current folder holds a DLL of the same name that answers a wrong version: it must not be
# the one loaded.
cp "$build/tabedit/old_version/tabedit.dll" "$tdir/"
pushd "$tdir" >/dev/null
klengine /NORESTORE /EDIT 'C:\T\w.kln'
popd >/dev/null
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
check "the title does not name the file of the editor's tab" probe wait-title $main '^Kelna - C:\\T\\w\.kln$' 5000
check "start-up calls" in_order "$tabedit_log" 'GetDLLVersion() -> 0202' 'SetNotifyBase(window, 2900)' \
  'CreateTabWindow(C:\KELNA\) -> window' 'SetMessageWindow(window)' 'SetWindowPosition(' 'RestoreState(0)' \
  'LoadFile(C:\T\w.kln) -> 1'
check "the DLL of the current folder was loaded" no_file "$tdir/tabedit.log"
check "no box" probe no-box 'Kelna Editor Error' 300
# "//" typed at the start of the file comments its first line out.
check "the editor's file cannot be typed into" probe type TabEditWindow/Edit '//'
check "Save is not enabled by the change" probe wait-state 2345 'bar=e' 5000
check "the render does not end" probe command $main 2050 -- wait-messages 'Kelna finished' 1 30000
check "the editor was not sent back to its file" log_has 'ShowMessages(0)'
check "the render did not see the edited file" lacks "$(probe messages)" 'from the file'
check "the file was not saved" equals "$(head -c 8 "$tdir/w.kln")" '//#debug'
check "render calls" in_order "$tabedit_log" 'SaveModified(0) -> 1 (saved 1)' 'GetFilename() -> C:\T\w.kln' \
  'ShowMessages(1)' 'ShowMessages(0)'
# A file another program asks the editor to open, rendered: its parse error opens it at the line.
check "the editor does not take the file" equals "$(probe copydata $main 2224 'C:\T\bad.kln')" 1
check "the title does not name the new tab's file" probe wait-title $main '^Kelna - C:\\T\\bad\.kln$' 5000
check "the failed render does not end" probe command $main 2050 -- \
  wait-messages 'Returned from renderer (non-zero return value)' 1 30000
# The place and text of the error, as the native build reports them: line 2, the column of
# the end of "Nonesuch".
bad_line=$(sed -n 2p "$tdir/bad.kln")
bad_prefix=${bad_line%%Nonesuch*}
bad_column=$((${#bad_prefix} + 8))
check "the editor was not shown the parse error" log_has 'ShowParseError('
check "parse error calls" in_order "$tabedit_log" 'ExternalLoadFile(C:\T\bad.kln) -> 1' 'SaveModified(0)' \
  'ShowMessages(1)' "ShowParseError(C:\\T\\bad.kln, ${bad_error#*: error: }, 2, $bad_column) -> 1"
check "the editor left the message tab after the failed render" equals "$(lines_with "$tabedit_log" 'ShowMessages(0)')" 1
# The editor's commands in the program's menus reach their entries: New, Close, the previous
# tab, help on the word at the caret.
check "an editor command is not taken" probe command $main 2330 -- sleep 300 -- command $main 2460 -- sleep 300 -- \
  command $main 2395 -- sleep 300 -- command $main 2087 -- wait-title $main '^Kelna - C:\\T\\w\.kln$' 5000
check "editor command calls" in_order "$tabedit_log" 'LoadFile((null)) -> 1' 'CloseFile(0) -> 1' 'NextTab(0)' \
  'GetContextHelp()'
check "closing does not end the program" probe close $main
wait_program 30
check "exit code $code, expected 0" equals "$code" 0
check "closing calls" in_order "$tabedit_log" 'ShowParseError(' 'CanClose(1) -> 1' 'SaveState()'
# The next start reopens the files of this one.
rm -f "$tabedit_log"
klengine
check "the restored files are not in their tabs" probe wait-title $main '^Kelna - C:\\T\\bad\.kln$' 20000
check "restore call" in_order "$tabedit_log" 'RestoreState(1)'
probe close $main >/dev/null
wait_program 30
end_case 'editor DLL from the program folder (not the current one): /EDIT, save before render, message tab, 2224, parse error at its line, close, restore'

# --- An editor that refuses to save and to close: no render, and the program stays.
begin_case editor-refuses
seed_ini "${editor_settings[@]}"
use_editor refuses
edit_scene
klengine /EDIT 'C:\T\w.kln'
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
check "the editor's file cannot be typed into" probe type TabEditWindow/Edit '//' -- sleep 300
check "a render starts although the editor refused to save" probe command $main 2050 -- sleep 2000
check "refused render" in_order "$tabedit_log" 'SaveModified(0) -> 0'
check "a render started" lacks "$(tr -d '\r' <"$tabedit_log")" 'ShowMessages(1)'
check "the file was saved" equals "$(head -c 8 "$tdir/w.kln")" '#debug "'
check "closing does nothing" probe close $main -- sleep 2000 -- find $main 1000
check "refused close" in_order "$tabedit_log" 'CanClose(1) -> 0'
probe quit $main >/dev/null
wait_program 30
end_case 'an editor that refuses to save or close: no render, the program stays'

# --- Dropped files with the editor on: while the editor is the drop destination it opens
# them (any type) as long as it can open another file; after 2415 they go to the render queue
# as they do without an editor, and after 2410 to the editor again.
begin_case editor-drops
klxdrop="$(dirname "$native_exe")/tests/windows/xdnd/klxdrop"
mkdir -p "$tdir/d"
rm -f "$tdir/d/"*
for n in 1 2 3 4 5; do cp scenes/windows-check.kln "$tdir/d/s$n.kln"; done
: >"$tdir/d/notes.txt"
seed_ini "${editor_settings[@]}"
use_editor good
klengine /NORESTORE
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
read -r main_x main_y main_w main_h <<<"$(probe rect $main)"
drop_files() { "$klxdrop" $((main_x + main_w / 2)) $((main_y + main_h / 2)) "$@"; }
check "the window does not take a drop" drop_files "$tdir/d/s1.kln" "$tdir/d/notes.txt"
check "the dropped scene did not open in the editor" log_has 'LoadFile(C:\T\d\s1.kln) -> 1'
check "the dropped text file did not open in the editor" log_has 'LoadFile(C:\T\d\notes.txt) -> 1'
probe command $main 2415 >/dev/null
check "the window does not take a drop for the renderer" drop_files "$tdir/d/s2.kln" "$tdir/d/notes.txt"
# Entry 1: a scene dropped for the editor would have been queued before it.
check "the scene dropped for the renderer is not queued first" \
  probe wait-messages "File 'C:\\T\\d\\s2.kln' dropped as queue entry 1" 1 10000
check "the queued scene does not render" probe wait-messages 'Kelna finished' 1 30000
messages=$(probe messages)
check "the text file dropped for the renderer is not refused" contains "$messages" \
  "Dropped file 'C:\\T\\d\\notes.txt' ignored (must be .KLN, .INC, or .INI if destination is renderer)"
check "the render was not of the queued scene" contains "$messages" "Preset source file is 'C:\\T\\d\\s2.kln'."
check "files dropped for the renderer reached the editor" equals "$(lines_with "$tabedit_log" 'LoadFile(')" 2
# The stand-in holds four files: the fifth is refused, and not queued either.
probe command $main 2410 >/dev/null
check "the window does not take a drop for the editor" drop_files "$tdir/d/s3.kln" "$tdir/d/s4.kln" "$tdir/d/s5.kln"
check "the editor's limit is not reported" \
  probe wait-messages 'Cannot open dropped file - max editor count reached' 1 10000
check "the files up to the limit did not open" in_order "$tabedit_log" 'LoadFile(C:\T\d\s3.kln) -> 1' \
  'LoadFile(C:\T\d\s4.kln) -> 1'
check "the file past the limit was given to the editor" equals "$(lines_with "$tabedit_log" 'LoadFile(')" 4
check "a file dropped for the editor was queued" equals "$(probe messages | grep -c 'dropped as queue entry')" 1
probe close $main >/dev/null
wait_program 30
check "exit code $code, expected 0" equals "$code" 0
end_case 'dropped files with the editor on: opened by the editor up to its limit, queued after 2415, refused types as before'

# --- No editor DLL, or one the program cannot use: the boxes, then the program goes on without
# the editor (its buttons greyed, the message window in the main window).
begin_case editor-unusable
rows=(
  "none|Kelna Editor error|Editor DLL initialisation failed [LoadLibrary failed, code is 0000007e]|See the 'Built-In Editors' section in the help file"
  "old_version|Kelna Editor Error|ERROR : Wrong editor DLL version [expected 0202, got 0200].|Editor switched off."
  "no_pass_on|Editor Error|Editor DLL initialisation failed [could not resolve 'PassOnMessage']|See the 'Built-In Editors' section in the help file"
  "no_window|Important!|TabWindow error: see the 'Built-In Editors' section in the help file|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r variant caption text second <<<"$row"
  seed_ini "${editor_settings[@]}"
  use_editor "$variant"
  # Without a DLL of its own the program still never takes the current folder's.
  [[ $variant == none ]] && cp "$build/tabedit/good/tabedit.dll" "$tdir/"
  pushd "$tdir" >/dev/null
  klengine
  popd >/dev/null
  check "$variant: no box '$text'" probe box-says "$caption" "$text" 20000 OK
  [[ -n "$second" ]] && check "$variant: no box '$second'" probe box-says 'Important!' "$second" 10000 OK
  check "$variant: start-up does not go on" probe wait-messages 'This Windows front end' 1 20000
  check "$variant: the editor's New button is usable" probe wait-state 2330 'tool=g' 3000
  check "$variant: the DLL of the current folder was loaded" no_file "$tdir/tabedit.log"
  probe close $main >/dev/null
  wait_program 30
  check "$variant: exit code $code, expected 0" equals "$code" 0
done
end_case 'no editor DLL, a wrong version, a missing entry, no tab window: the box, then the program without editor'

# --- /DEMO: the demo renders without the user's default INI file, the closing box, exit 0, no
# files left in the temporary folder.
begin_case demo
seed_ini
printf 'All_File=C:\\T\\default-ini.out\r\n' >"$home/RENDERER/KELNA.INI"
temp_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/Temp 2>/dev/null | grep -v '/Public/' | head -n 1)
klengine /DEMO
check "no closing box" probe dialog 'Finished test run' 60000
messages=$(probe messages)
check "the demo is not announced" contains "$messages" 'Running demonstration'
check "the demo scene did not render at 320 x 240" contains "$messages" 'KLNDEMO.$$1 Statistics, Resolution 320 x 240'
check "the demo failed" lacks "$messages" 'Returned from renderer (non-zero return value)'
check "the closing box says otherwise" probe box-says 'Finished test run' 'Demonstration completed. Kelna will now exit.' \
  5000 OK
wait_program 30
check "exit code $code, expected 0" equals "$code" 0
check "the default INI file was read" no_file "$tdir/default-ini.out"
check "the demo scene file is left" no_file "$temp_dir/KLNDEMO.\$\$1"
check "the demo INI file is left" no_file "$temp_dir/KLNDEMO.\$\$2"
check "the demo left a rerun record" no_file "$home/RENDERER/RERUN/CURRENT.INI"
rm -f "$home/RENDERER/KELNA.INI"
end_case '/DEMO: the demo renders at 320 x 240 without the default INI file, the closing box, exit 0, no files left'

# --- The tip of the day at start-up: the first after the last, Previous and Next wrap, the
# next tip stored at once.
begin_case tip-of-the-day
seed_ini '[TipOfTheDay]' 'Enabled=1' 'NextTip=16' 'LastTipTime=0'
klengine
check "no tip dialog" probe dialog 'Tip Of The Day' 20000
check "the first tip is not shown" contains "$(probe item 'Tip Of The Day' 3110)" 'Please read the help file'
check "NextTip is not 1 while the first tip shows" equals "$(ini_value TipOfTheDay NextTip)" 1
check "LastTipTime was not written" at_most "$(($(date +%s) - $(ini_value TipOfTheDay LastTipTime)))" 60
check "Previous from the first does not show the last" probe press 'Tip Of The Day' 3100 -- sleep 300
check "the last tip is not shown" contains "$(probe item 'Tip Of The Day' 3110)" 'The Tools menu is yours'
check "Previous changed NextTip" equals "$(ini_value TipOfTheDay NextTip)" 1
check "Next from the last does not work" probe press 'Tip Of The Day' 3105 -- sleep 300
check "Next from the last does not show the first" contains "$(probe item 'Tip Of The Day' 3110)" 'Please read the help file'
check "Next does not store the tip after it" equals "$(ini_value TipOfTheDay NextTip)" 1
check "the dialog does not close" probe press 'Tip Of The Day' 1 -- closed 'Tip Of The Day' 5000
probe close $main >/dev/null
wait_program 30
end_case 'tip of the day: NextTip=16 shows the first and stores 1; Previous shows the last; Next wraps to the first'

# --- The legal statement: the list (no help file), and KLNLEGAL.DOC saved from the About box
# with the list's lines.
begin_case legal-statement
seed_ini
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
legal_title='Kelna Legal Statement [KLNLEGAL.DOC]'
check "no legal statement list" probe command $main 2360 -- dialog "$legal_title" 10000
probe list "$legal_title" 3030 >"$case_dir/list.txt"
check "the list is short" more_than "$(wc -l <"$case_dir/list.txt")" 40
probe press "$legal_title" 1 -- closed "$legal_title" 5000 >/dev/null
rm -f "$home/KLNLEGAL.DOC"
check "no About box" probe command $main 2060 -- find KlnSplashWinClass 5000 -- post KlnSplashWinClass 0x201 1 0 -- \
  dialog 'About Kelna for Windows' 10000
check "no saved box" probe press 'About Kelna for Windows' 3055 -- \
  box-says 'KLNLEGAL.DOC saved' 'KLNLEGAL.DOC was written to the file C:\KELNA\KLNLEGAL.DOC' 10000 OK
check "the saved file's lines are not the list's" same_bytes "$case_dir/list.txt" <(tr -d '\r' <"$home/KLNLEGAL.DOC")
probe press 'About Kelna for Windows' 1 -- closed 'About Kelna for Windows' 5000 >/dev/null
probe close $main >/dev/null
wait_program 30
end_case 'legal statement: the list of 79 columns, KLNLEGAL.DOC saved with the same lines'
