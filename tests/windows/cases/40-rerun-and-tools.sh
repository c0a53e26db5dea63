# The rerun history (the record of every render, its rotation, the Rerun menu, a render run
# again from its record) and the Tools menu.  Sourced by scripts/windows-frontend-check,
# whose helpers (begin_case, check, probe, klengine, ...) it uses.

main=KlnMainWinClass
rerun="$home/RENDERER/RERUN"
CL='Render Command Line'

# rerun_value FILE SECTION KEY: a value of a rerun file (empty when missing).
rerun_value() {
  tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3" '
    /^\[/ { in_section = (tolower($0) == tolower(s)) }
    in_section && tolower(substr($0, 1, length(k) + 1)) == tolower(k "=") { print substr($0, length(k) + 2); exit }'
}
# statistics_lines FILE: the StatLn values of a rerun file, one a line, in key order.
statistics_lines() {
  tr -d '\r' <"$1" | awk '/^\[/ { in_section = ($0 == "[Statistics]") }
    in_section && /^StatLn[0-9][0-9]=/ { print substr($0, 10) }'
}
# seed_rerun N SCENE: a history file that records only its scene.
seed_rerun() { printf '[Renderer]\r\nInput_File_Name=%s\r\n' "$2" >"$rerun/Rerun$1.Ini"; }
count_text() { grep -cF -- "$1" <<<"$(probe messages)"; }
matches() { [[ "$1" =~ $2 ]] || { echo "'$1' does not match /$2/"; return 1; }; }
# hand_over ARGS...: a second instance hands its command line to the running program.
hand_over() { timeout 30 wine 'C:\KELNA\bin\KLENGINE.EXE' "$@" >>"$case_dir/second.out" 2>&1; }
# wait_file FILE SECONDS: a file that another program writes.
wait_file() {
  for _ in $(seq $(($2 * 10))); do [[ -s "$1" ]] && return 0; sleep 0.1; done
  echo "$1 was not written"
  return 1
}

# --- A render leaves its record; the record runs the same render again.
begin_case rerun-record
seed_ini
klengine /RENDER 'C:\T\a.kln' +W64 +H48 +FN '+OC:\T\r.png'
check "the render does not finish" probe wait-messages 'Kelna finished' 1 30000
check "the picture is not the native one" same_bytes "$work/native/small.png" "$tdir/r.png"
check "CURRENT.INI is left after a normal end" no_file "$rerun/CURRENT.INI"
record="$rerun/Rerun00.Ini"
check "no history file" is_file "$record"
for kv in Input_File_Name='C:\T\a.kln' Width=64 Height=48 Output_File_Type=n 'Output_File_Name=C:\T\r.png' \
  Output_to_File=On Continue_Trace=Off Bits_Per_Color=8; do
  check "[Renderer] ${kv%%=*}" equals "$(rerun_value "$record" Renderer "${kv%%=*}")" "${kv#*=}"
done
for key in Include_Ini Bits_Per_Colour; do
  check "$key is recorded" lacks "$(tr -d '\r' <"$record")" $'\n'"$key="
done
check "[Environment] CurrentDirectory" equals "$(rerun_value "$record" Environment CurrentDirectory)" 'C:\T'
check "[Environment] Date is not the runtime's date form" matches "$(rerun_value "$record" Environment Date)" \
  '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-9]{4}$'
start=$(rerun_value "$record" Statistics StartRender)
finish=$(rerun_value "$record" Statistics FinishRender)
check "StartRender $start and FinishRender $finish" test "$start" -gt 1000000000 -a "$finish" -ge "$start"
# The statistics lines are those of the message window, in order, each in quotes.
shown=$(probe messages)
recorded=$(statistics_lines "$record")
check "no statistics recorded" contains "$recorded" '"C:\T\a.kln Statistics, Resolution 64 x 48"'
check "the statistics do not end with the total time" matches "$(tail -n 1 <<<"$recorded")" '^"    Total Time: .*"$'
check "the statistics are not the message window's run of them" contains "$shown" "$(sed 's/^"//; s/"$//' <<<"$recorded")"
check "the statistics keys are not numbered from 00" equals "$(grep -o '^StatLn[0-9]*' <(tr -d '\r' <"$record") | head -n 2 | tr '\n' ' ')" 'StatLn00 StatLn01 '
for kv in CurrentDirectory='C:\T' SourceFile='C:\T\a.kln' SceneFile=a OutputFile='C:\T\r.png'; do
  check "[LastRender] ${kv%%=*}" equals "$(ini_value LastRender "${kv%%=*}")" "${kv#*=}"
done
# The Rerun menu: the dialog item and the history entry.
check "2500 is not the history entry" probe wait-state 2500 'bar=e .*text=&0 - a\.kln' 3000
check "2110 is not the dialog item" probe wait-state 2110 'bar=e .*text=Rerun &Dialog' 3000
check "2105 is there without a current record" probe wait-state 2105 '^2105 bar=- ' 1000
# The history entry renders the same picture again (the old one is gone first).
mv "$tdir/r.png" "$tdir/first.png"
check "2500: the rerun does not finish" probe command $main 2500 -- dialog "$CL" 10000 -- press "$CL" 3045 -- \
  closed "$CL" 5000 -- wait-messages 'Kelna finished' 2 30000
messages=$(probe messages)
check "no rerun note" contains "$messages" "Rendering file 'C:\T\a.kln' using rerun information."
check "no render folder note" contains "$messages" "Render directory is 'C:\T'."
check "the rerun's picture differs from the first" same_bytes "$tdir/first.png" "$tdir/r.png"
check "the same scene again made a second entry" no_file "$rerun/Rerun01.Ini"
check "the rerun's record has no finish time" test -n "$(rerun_value "$record" Statistics FinishRender)"
probe close $main >/dev/null
wait_program 30
end_case 'a render leaves its record (options, folder, times, statistics); the record renders the same picture again'

# --- The history rotates; a failed render keeps its record for Rerun and Continue.
begin_case rerun-rotation
mkdir -p "$rerun"
for n in 00 01 02 03 04 06 07 08 09 10 11 12 13 14 15; do seed_rerun "$n" "C:\\T\\s$n.kln"; done
seed_ini 'OneInstance=1'
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
# The entries are lettered in the order listed: Rerun06 is the sixth entry.
check "2504" probe wait-state 2504 'text=&4 - s04\.kln' 1000
check "2505 for the missing file" probe wait-state 2505 '^2505 bar=- ' 1000
check "2506" probe wait-state 2506 'text=&5 - s06\.kln' 1000
check "2515" probe wait-state 2515 'text=&E - s15\.kln' 1000
hand_over /RENDER 'C:\T\a.kln' +W8 +H8 -F
check "the render does not finish" probe wait-messages 'Kelna finished' 1 30000
check "Rerun00 is not the new render" equals "$(rerun_value "$rerun/Rerun00.Ini" Renderer Input_File_Name)" 'C:\T\a.kln'
for kv in 01=s00 05=s04 07=s06 15=s14; do
  check "Rerun${kv%%=*}" equals "$(rerun_value "$rerun/Rerun${kv%%=*}.Ini" Renderer Input_File_Name)" "C:\\T\\${kv#*=}.kln"
done
check "Rerun06 (the gap moved down)" no_file "$rerun/Rerun06.Ini"
check "the menu does not follow" probe wait-state 2500 'text=&0 - a\.kln' 3000 -- wait-state 2515 'text=&E - s14\.kln' 1000
# A failed render: its record stays current, with a start and no finish; the history stays.
had=$(count_text 'Returned from renderer (non-zero return value)')
hand_over /RENDER 'C:\T\bad.kln' +W8 +H8 -F
check "the failed render does not end" probe wait-messages 'Returned from renderer (non-zero return value)' \
  $((had + 1)) 30000
current="$rerun/CURRENT.INI"
check "no CURRENT.INI after a failed render" is_file "$current"
check "CURRENT.INI's scene" equals "$(rerun_value "$current" Renderer Input_File_Name)" 'C:\T\bad.kln'
check "no StartRender" test -n "$(rerun_value "$current" Statistics StartRender)"
check "a FinishRender" equals "$(rerun_value "$current" Statistics FinishRender)" ''
check "the history moved" equals "$(rerun_value "$rerun/Rerun01.Ini" Renderer Input_File_Name)" 'C:\T\s00.kln'
check "Rerun of the failed render" probe wait-state 2105 'bar=e .*text=Rer&un bad\.kln' 3000
check "Continue without an output file" probe wait-state 2020 \
  'bar=g .*text=&Continue not available \(no output file\)' 1000
# With an output file the record can be continued.
hand_over /RENDER 'C:\T\bad.kln' +W8 +H8 +FN '+OC:\T\c.png'
check "the failed render with output does not end" probe wait-messages \
  'Returned from renderer (non-zero return value)' $((had + 2)) 30000
check "Continue with an output file" probe wait-state 2020 'bar=e .*text=&Continue bad\.kln' 3000
check "2020 does not continue the record" probe command $main 2020 -- \
  wait-messages "Continuing file 'C:\\T\\bad.kln' using rerun information." 1 10000 -- \
  wait-messages 'Returned from renderer (non-zero return value)' $((had + 3)) 30000
probe close $main >/dev/null
wait_program 30
end_case 'the history rotates (a gap moves down, the oldest goes); a failed render stays current for Rerun and Continue'

# --- Tools: the menu from KLTOOLS.INI; codes expand to quoted names; a name holding "&" or
# a quote runs nothing extra.
begin_case tools
tools="$home/INI/KLTOOLS.INI"
amp='C:\T\x&C:\T\kltouch.exe C:\T\amp.mark&.kln'
quote='C:\T\q" & C:\T\kltouch.exe C:\T\quote.mark & ".kln'
printf '%s\r\n' '[Command]' 'Item0=C:\T\klargs.exe C:\T\args.out %0 %2 %h %D %% %x' \
  'Item1=C:\T\kltouch.exe C:\T\item1.mark' 'Item2=cmd /c C:\T\klargs.exe C:\T\amp.out %0' \
  'Item3=cmd /c C:\T\klargs.exe C:\T\quote.out %4' '[Menu]' 'Item0=&Arguments' 'Item2=A&mpersand' 'Item3=&Quote' \
  '[Help]' 'Item0=Writes its arguments' >"$tools"
seed_ini 'OneInstance=1' '[LastRender]' "SourceFile=$amp" "IniOutputFile=$quote"
klengine
check "start-up does not finish" probe wait-messages 'This Windows front end' 1 20000
messages=$(probe messages)
check "no missing-entry message" contains "$messages" 'Tool menu entry Item1 is missing'
check "no load message" contains "$messages" 'Loaded 3 tools from C:\KELNA\INI\KLTOOLS.INI into Tool Menu.'
check "2805" probe wait-state 2805 'bar=e .*text=&Arguments' 1000
check "2806" probe wait-state 2806 'bar=e .*text=A&mpersand' 1000
check "2807" probe wait-state 2807 'bar=e .*text=&Quote' 1000
check "2808" probe wait-state 2808 '^2808 bar=- ' 1000
probe command $main 2806 >/dev/null
check "the & tool did not run" wait_file "$tdir/amp.out" 10
check "the & tool got other arguments" equals "$(tr -d '\r' <"$tdir/amp.out")" "$amp"
had=$(count_text 'is not run: the name that %4 stands for holds a double quote.')
probe command $main 2807 >/dev/null
check "no refusal of the quote" probe wait-messages 'is not run: the name that %4 stands for holds a double quote.' \
  $((had + 1)) 5000
# The render of a.kln sets the codes anew.
hand_over /RENDER 'C:\T\a.kln' +W8 +H8 -F
check "the render does not finish" probe wait-messages 'Kelna finished' 1 30000
probe command $main 2805 >/dev/null
check "the argument tool did not run" wait_file "$tdir/args.out" 10
check "the arguments" equals "$(tr -d '\r' <"$tdir/args.out")" "$(printf '%s\n' 'C:\T\a.kln' a 'C:\KELNA\' 'C:\T' '%')"
# Re-load with Debug on: the request is shown, nothing runs.
printf '%s\r\n' '[General]' 'Debug=1' '[Command]' 'Item0=C:\T\kltouch.exe C:\T\debug.mark %2' '[Menu]' 'Item0=&Debug' \
  >"$tools"
check "no reload message" probe command $main 2800 -- \
  wait-messages 'Loaded 1 tool from C:\KELNA\INI\KLTOOLS.INI into Tool Menu.' 1 5000
check "2806 is still there" probe wait-state 2806 '^2806 bar=- ' 1000
probe command $main 2805 >/dev/null
check "no debug request" probe wait-messages \
  "Tool request - in 'C:\\T\\kltouch.exe C:\\T\\debug.mark %2', out 'C:\\T\\kltouch.exe C:\\T\\debug.mark \"a\"'" 1 5000
probe close $main >/dev/null
wait_program 30
check "a name with & ran a command" no_file "$tdir/amp.mark"
check "a name with a quote ran a command" no_file "$tdir/quote.mark"
check "the refused tool ran" no_file "$tdir/quote.out"
check "the tool without a menu entry ran" no_file "$tdir/item1.mark"
check "the debug tool ran" no_file "$tdir/debug.mark"
rm -f "$tools" "$tdir/args.out" "$tdir/amp.out"
end_case 'tools: the menu from KLTOOLS.INI, codes expanded and quoted, a name with & or a quote runs nothing extra, Debug shows'
