# The file-open dialogs without the Windows-95 interface: with UseFileTemplate the old-style
# dialog takes our template, larger than the system's, and its lists still work.  Sourced by
# scripts/windows-frontend-check.

# open_dialog TEMPLATE: the Render File dialog's outer size (W H) with UseFileTemplate=TEMPLATE,
# then the rows of its file list.
open_dialog() {
  seed_ini 'LastRenderPath=C:\T' 'LastRenderName=a.kln' 'UseW95UserInterface=0' "UseFileTemplate=$1"
  klengine
  probe wait-messages 'This Windows front end' 1 20000 >/dev/null
  probe command KlnMainWinClass 2130 -- dialog 'Render File' 10000 -- outer '#32770' -- list 'Render File' 1120
  probe press 'Render File' 2 -- closed 'Render File' 5000 -- close KlnMainWinClass >/dev/null
  wait_program 30
}

begin_case open-file-template
plain=$(open_dialog 0)
templated=$(open_dialog 1)
read -r plain_w plain_h <<<"$(head -n 1 <<<"$plain")"
read -r template_w template_h <<<"$(head -n 1 <<<"$templated")"
check "the system's dialog is ${plain_w}x$plain_h, ours ${template_w}x$template_h: not larger" \
  bash -c "[[ ${template_w:-0} -gt ${plain_w:-0} && ${template_h:-0} -gt ${plain_h:-0} ]]"
check "the templated dialog's file list lacks a.kln: $(tail -n +2 <<<"$templated" | tr '\n' ' ')" \
  contains "$(tail -n +2 <<<"$templated")" 'a.kln'
end_case 'file-open dialog: the old-style one takes our larger template, and its file list works'
