#!/usr/bin/env bash
# Reading and saving worst-case settings files, generated here filled up to the read cap:
# for each file, the worst over the runs of the time the program takes to read or refuse it
# at start-up, the time its save at quit takes (which reads the file again, and keeps a
# refused one aside first), and the peak resident memory of the process that does both. Then the real program's start-up (exec to mapped window, and its peak resident
# memory) with each file that is read as its settings file.
#
#   bench/settings_files.sh [build-dir (default build)] [runs (default 5)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}
source "$here/xvfb.sh"
export LC_ALL=C  # lengths in bytes

probe="$build/bench/settings_probe"
cap=$("$probe" --cap)
files="$WORK/files"
mkdir -p "$files"

# $1 name, $2 what comes first, $3 the piece repeated (each %d in it the piece's number),
# $4 what comes last: as many pieces as fit in the cap.
make_file() {
  local room=$((cap - ${#2} - ${#4}))
  { printf '%s' "$2"
    if [[ "$3" == *%d* ]]; then
      awk -v room="$room" -v piece="$3" 'BEGIN {
        for (i = 0; ; i++) { p = piece; gsub(/%d/, i, p); if (n + length(p) > room) break; printf "%s", p; n += length(p) } }'
    else
      yes "$3" | tr -d '\n' | head -c $((room / ${#3} * ${#3}))  || true  # yes and tr end on SIGPIPE
    fi
    printf '%s' "$4"
  } >"$files/$1"
}
deepest=$(printf '<array>%.0s' $(seq 998); printf '</array>%.0s' $(seq 998))  # 1000 levels with the two around

printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
  '<!DOCTYPE xmldict PUBLIC "-//Quobrin//DTD XMLDICT 1.1//EN" "http://www.quobrin.com/DTDs/XMLDict-1.1.dtd">' \
  '<xmldict version="1.1">' $'\t<key>open_counter</key>' $'\t<integer>5</integer>' '</xmldict>' >"$files/a_real_settings_file"
make_file attributes_of_one_tag '<xmldict' ' a%d=""' '/>'
make_file empty_elements '<xmldict>' '<a/>' '</xmldict>'
make_file true_in_a_list '<xmldict><key>k</key><array>' '<true/>' '</array></xmldict>'
make_file lists_in_a_list '<xmldict><key>k</key><array>' '<array/>' '</array></xmldict>'
make_file dictionaries_in_a_list '<xmldict><key>k</key><array>' '<dict/>' '</array></xmldict>'
make_file keys_and_integers '<xmldict>' '<key>k%d</key><integer>%d</integer>' '</xmldict>'
make_file keys_and_lists '<xmldict>' '<key>k%d</key><array/>' '</xmldict>'
make_file deepest_lists '<xmldict><key>k</key><array>' "$deepest" '</array></xmldict>'
make_file text_of_e_acute '<xmldict><key>s</key><string>' 'é' '</string></xmldict>'
make_file text_of_angles '<xmldict><key>s</key><string>' '>' '</string></xmldict>'
make_file text_of_crs '<xmldict><key>s</key><string>' '&#13;' '</string></xmldict>'
make_file text_of_elements '<xmldict><key>s</key><string>' '<b a="1"/>' '</string></xmldict>'
make_file text_of_comments '<xmldict><key>s</key><string>' '<!---->' '</string></xmldict>'
make_file data '<xmldict><key>d</key><data>' 'AAAA' '</data></xmldict>'
make_file too_deep '<xmldict>' '<a>' ''
make_file entities '<!DOCTYPE xmldict [<!ENTITY a "x">]><xmldict>' '&a;' '</xmldict>'
make_file not_well_formed_at_the_end '<xmldict>' '<a/>' '</xmldct>'
make_file one_byte_over_the_cap '<xmldict>' ' ' '</xmldict> '
truncate -s $((cap + 1)) "$files/one_byte_over_the_cap"

worst() { sort -n | tail -1; }
field() { sed -n "s/.*$1=\([0-9.-]*\).*/\1/p" "$2"; }
printf '%-28s %8s %9s %12s %6s %12s %14s\n' file bytes accepted "load ms" saved "save ms" "peak RSS MB"
for file in "$files"/*; do
  name=${file##*/}
  out="$WORK/runs-$name"
  for _ in $(seq "$runs"); do "$probe" "$file" "$WORK/scratch" >>"$out" 2>/dev/null; done
  printf '%-28s %8s %9s %12s %6s %12s %14s\n' "$name" "$(stat -c %s "$file")" "$(field accepted "$out" | worst)" \
    "$(field load_ms "$out" | worst)" "$(field saved "$out" | worst)" "$(field save_ms "$out" | worst)" \
    "$(field peak_rss_kb "$out" | worst | awk '{printf "%.1f", $1/1024}')"
done

echo
echo "the real program with each file that is read as its settings file (worst of $runs runs):"
printf '%-28s %22s %14s\n' file "exec to window, ms" "peak RSS MB"
mkdir -p "$XDG_CONFIG_HOME/Marivel"
for file in "$files"/*; do
  name=${file##*/}
  [ "$(field accepted "$WORK/runs-$name" | worst)" = 1 ] || continue
  out="$WORK/startup-$name"
  for _ in $(seq "$runs"); do
    cp "$file" "$XDG_CONFIG_HOME/Marivel/settings.xml"
    "$build/bench/startup_probe" "Marivel 2" 500 "$build/marivel" 2>/dev/null >>"$out"
  done
  printf '%-28s %22s %14s\n' "$name" "$(field mapped_ms "$out" | worst)" \
    "$(field peak_rss_kb "$out" | worst | awk '{printf "%.1f", $1/1024}')"
done
