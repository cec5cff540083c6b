#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the installed tree as a user
# meets it: every file in its place, --version and --help, the dictionaries found in
# share/vexa-dictionary by the installed window (offscreen, private home), a word found in
# them by the installed vexa-table, the desktop entry and metadata through their validators.
#   check_installed_tree.sh CMAKE BUILD_DIR APP_ID VERSION
set -euo pipefail
cmake=$1 build=$2 id=$3 version=$4
prefix=/opt/vexa-dictionary
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-install-XXXXXX")
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/dest" "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
root="$work/dest$prefix"
data="$root/share/vexa-dictionary"

for f in bin/vexa-dictionary bin/vexa-table \
  share/vexa-dictionary/re.dat share/vexa-dictionary/re.dx \
  share/vexa-dictionary/er.dat share/vexa-dictionary/er.dx \
  share/vexa-dictionary/re.MB share/vexa-dictionary/er.MB \
  share/vexa-dictionary/re.fts share/vexa-dictionary/er.fts \
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" "share/mime/packages/$id.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/48x48/apps/$id.png" \
  "share/icons/hicolor/128x128/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png" \
  share/man/man1/vexa-dictionary.1.gz share/man/man1/vexa-table.1.gz \
  share/doc/vexa-dictionary/copyright share/doc/vexa-dictionary/changelog.gz; do
  [ -f "$root/$f" ] || fail "$f not installed"
done
for f in bin/vexa-dictionary bin/vexa-table; do [ -x "$root/$f" ] || fail "$f not executable"; done
echo "installed tree complete under $root"

# --version and --help answer without a display and without a window.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[ "$("${no_display[@]}" "$root/bin/vexa-dictionary" --version)" = "vexa-dictionary $version" ] || fail "vexa-dictionary --version"
"${no_display[@]}" "$root/bin/vexa-dictionary" --help | grep -q -- "--version" || fail "vexa-dictionary --help"
[ "$("$root/bin/vexa-table" --version)" = "vexa-table $version" ] || fail "vexa-table --version"
"$root/bin/vexa-table" --help | grep -q "^  locate " || fail "vexa-table --help lists no locate"

# The installed vexa-table finds a word in the installed dictionaries.
"$root/bin/vexa-table" locate "$data/er.dat" house >"$work/locate.json" || fail "vexa-table locate er.dat house: exit $?"
grep -q '"recno"' "$work/locate.json" && grep -q 'house' "$work/locate.json" || fail "locate printed $(cat "$work/locate.json")"
echo "vexa-table locate: $(cat "$work/locate.json")"

# The desktop entry and the metadata name the same id, icon and program.
desktop="$root/share/applications/$id.desktop"
metainfo="$root/share/metainfo/$id.metainfo.xml"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  echo "desktop-file-validate: clean"
else
  echo "SKIP desktop entry validation: desktop-file-validate not installed (desktop-file-utils)"
fi
# Every type the desktop entry opens is a standard one or declared in the installed
# package, which the desktop's own tool reads.
mime="$root/share/mime/packages/$id.xml"
for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
  grep -q "type=\"$type\"" "$mime" || grep -q "type=\"$type\"" /usr/share/mime/packages/freedesktop.org.xml ||
    fail "desktop entry type $type is declared nowhere"
done
if command -v update-mime-database >/dev/null; then
  cp -r "$root/share/mime" "$work/mime"
  update-mime-database "$work/mime" || fail "update-mime-database"
  grep -q "application/x-stardict-ifo" "$work/mime/globs2" || fail "the types are not in the mime database"
  echo "update-mime-database: clean"
else
  echo "SKIP mime type check: update-mime-database not installed (shared-mime-info)"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
else
  echo "SKIP metadata validation: appstreamcli not installed (appstream)"
fi
if command -v man >/dev/null; then
  for page in vexa-dictionary vexa-table; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
  done
  echo "man pages: no warnings"
else
  echo "SKIP man page check: man not installed"
fi

# The window, started as the desktop entry says, from an unrelated folder with a home of
# its own: it finds its dictionaries in share (its current folder becomes that folder) and
# stays up until it is told to end.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<<"${exec_line//%[fFuU]/}"
mkdir -p "$work/home/.config" "$work/home/.cache" "$work/run"
chmod 700 "$work/run"
(
  cd /
  exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen PATH="$root/bin:$PATH" "${command[@]}"
) >"$work/window.log" 2>&1 &
pid=$!
want=$(cd "$data" && pwd -P)
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || { wait "$pid" && code=0 || code=$?; pid=""; cat "$work/window.log" >&2; fail "the installed window ended at once (exit $code): no dictionaries found"; }
  [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$want" ] && break
  sleep 0.1
done
[ "$(readlink "/proc/$pid/cwd")" = "$want" ] || fail "the window's current folder is $(readlink "/proc/$pid/cwd"), not $want"
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/window.log" >&2; fail "the installed window did not stay up"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "installed window: started from the desktop entry's Exec line, found $want, stayed up"
