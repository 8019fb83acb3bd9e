#!/usr/bin/env bash
# Checks the installed game as a desktop sees it and as a player starts it.
#   check-installed.sh prefix BUILD SOURCE   cmake --install into a temporary prefix
#   check-installed.sh deb BUILD SOURCE      cpack's .deb, unpacked with dpkg -x
# Then: the desktop entry and the metainfo pass their validators, every icon and the manual page
# are there, --help and --version answer, and the installed game, started from an empty working
# folder with a fresh HOME, plays Easy room 1 to solved and names in its log the archive it read
# through the data folder beside its own.
set -euo pipefail
mode=$1 build=$2 source=$3
app=io.github.quillmoor.Quillmoor
tmp=$(mktemp -d /tmp/qm_install_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
prefix)
  cmake --install "$build" --prefix "$tmp/root" >/dev/null
  root=$tmp/root
  ;;
deb)
  cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null
  deb=$(ls "$tmp"/pkg/quillmoor_*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "package $(basename "$deb"): Depends: $depends"
  [[ $depends == *libsdl* ]] || fail "the package's dependencies do not name SDL: $depends"
  [[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the package is not in the games section"
  dpkg -x "$deb" "$tmp/root"
  root=$tmp/root/usr
  ;;
*) fail "unknown mode $mode" ;;
esac

game=$root/games/quillmoor
data=$root/share/games/quillmoor
[ -x "$game" ] || fail "no game at $game"
for f in "$data/brix.dat" "$data/community/en.html" "$data/screenshots/room-in-play.png" \
         "$root/share/man/man6/quillmoor.6" "$root/share/applications/$app.desktop" \
         "$root/share/metainfo/$app.metainfo.xml"; do
  [ -s "$f" ] || fail "missing $f"
done
for size in 16 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -s "$icon" ] || fail "missing $icon"
  head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q "^89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")" \
    || fail "$icon is not a ${size}x${size} PNG picture"
done

desktop-file-validate "$root/share/applications/$app.desktop"
appstreamcli validate --no-net "$root/share/metainfo/$app.metainfo.xml"

"$game" --help | grep -q -- '--room' || fail "--help does not list the options"
[[ $("$game" --version) == "Quillmoor "* ]] || fail "--version does not name the game"

mkdir -p "$tmp/home" "$tmp/run"
(cd "$tmp/run" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$tmp/home" \
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
   "$game" --room 1 1 --script "$source/tests/scripts/celebration.script" --timedemo >/dev/null)
files=$tmp/home/.local/share/Quillmoor
grep -F "load_all_pods: brix.dat from $data/brix.dat" "$files/log.txt" \
  || fail "the log does not name $data/brix.dat: $(grep load_all_pods "$files/log.txt" || true)"
[[ $(head -n 1 "$files/player1.txt") == M* ]] || fail "Easy room 1 was not solved"
echo "installed game ($mode) solved Easy room 1 with the archive from $data"
