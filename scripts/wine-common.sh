# Shared by the Windows checks (sourced, not run): the Wine prefix of the build folder, one
# Wine server for all runs, and the verdict lines.  Expects $root (the checkout) and $work
# (this check's folder, which it empties).

for tool in wine wineboot wineserver timeout cmp od diff; do
  command -v "$tool" >/dev/null || { echo "$(basename "$0"): $tool is missing (run scripts/bootstrap --windows)" >&2; exit 2; }
done

# A Wine of our own: its own prefix, quiet, 32-bit, and no graphical prompts.  Installing the
# .NET and HTML engines is what asks questions on a first start; they are not needed.
export WINEPREFIX="$root/build/wine-prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset KLNINI

rm -rf "$work"
mkdir -p "$work"

server_started=0
stop_wine() {
  if [[ $server_started -eq 1 ]]; then timeout 20 wineserver -k >/dev/null 2>&1 || true; fi
}

# Creates the prefix on the first run, then starts the one server every run shares.  Its
# callers own the EXIT trap and call stop_wine from it.
start_wine() {
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "$(basename "$0"): creating the Wine prefix $WINEPREFIX (first run only)"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    if ! timeout 180 wineboot --init >"$work/wineboot.log" 2>&1 || ! timeout 60 wineserver -w; then
      echo "$(basename "$0"): wineboot did not finish; its output:" >&2
      cat "$work/wineboot.log" >&2
      rm -rf "$WINEPREFIX"
      exit 2
    fi
  fi
  # Starting a server per run costs more than the runs.  The warm-up run takes any
  # "configuration updated" notice that Wine prints once after an upgrade.
  timeout 30 wineserver -p >/dev/null 2>&1 && server_started=1
  if ! timeout 120 wine cmd /c exit 0 >"$work/warmup.log" 2>&1; then
    echo "$(basename "$0"): Wine does not run programs; its output:" >&2
    cat "$work/warmup.log" >&2
    exit 2
  fi
}

passed=0
failed=0
skipped=0

# Each case writes its findings to $details; the verdict line comes first, then they follow.
details=/dev/null
report() {
  local verdict=$1 text=$2
  echo "$verdict  $text"
  [[ -s "$details" ]] && cat "$details"
  case $verdict in
    PASS) passed=$((passed + 1)) ;;
    FAIL) failed=$((failed + 1)) ;;
    SKIP) skipped=$((skipped + 1)) ;;
  esac
}
report_pass() { report PASS "$1"; }
report_fail() { report FAIL "$1"; }
report_skip() { report SKIP "$1"; }

# Hex dumps around the first differing byte of two files.
show_binary_difference() {
  local a=$1 b=$2
  echo "      sizes: $(stat -c %s "$a") and $(stat -c %s "$b") bytes"
  cmp "$a" "$b" 2>&1 | sed 's/^/      /'
  diff <(od -A d -t x1 -v "$a") <(od -A d -t x1 -v "$b") | head -n 20 | sed 's/^/      /'
}
