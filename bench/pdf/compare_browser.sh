#!/usr/bin/env bash
# Times our card sheet PDF against a browser's print of the same cards, side by side in one run:
# for each case the HTML page and the card list are made first (untimed), then one warm-up and
# three counted runs of each side, interleaved. Prints the medians of the wall time and of the
# whole process tree's peak memory (sum of Pss, tree_peak.py), and the ratios (browser over
# ours: how many times faster, and how many times less memory, ours is).
#
# Then, untimed, both files of the last run are checked alike (check_sheet.py: qpdf --check, the
# page count, every card's user name in its page's text, and with QR every card's code decoding
# to its own login link), and the fonts of our file (one per worker sharing the sheet, joined) are
# counted with pdffonts against those of the same sheet built by a single worker.
#
#   bench/pdf/compare_browser.sh [BUILD_DIR]      (default: build-release)
#
# Needs Chromium, python3-qrcode, fonts-noto-core, poppler-utils, zbar-tools and qpdf, and the
# browser-print scripts in ../shared/perf (PERF_DIR). CASES overrides the cases run, e.g.
# CASES="1000:0 1000:1"; CHECK=0 skips the checks.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-release}"
perf="${PERF_DIR:-$root/../shared/perf}"
cli="$build/bench-bin/card_sheet_cli"
check="$root/bench/pdf/check_sheet.py"
[[ -x "$cli" ]] || { echo "build card_sheet_cli first: cmake --build $build --target card_sheet_cli" >&2; exit 2; }
[[ -f "$perf/make_sheet_html.py" ]] || { echo "no browser-print scripts in $perf (set PERF_DIR)" >&2; exit 2; }
cases="${CASES:-1000:0 1000:1 10000:0 10000:1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run under tree_peak.py: prints "seconds peak_MiB".
measure() {
    /usr/bin/python3 "$perf/tree_peak.py" -- "$@" 2>"$work/peak.txt" >/dev/null ||
        { cat "$work/peak.txt" >&2; return 1; }
    sed -n 's/.*wall_s \([0-9.]*\).*tree_peak_MiB \([0-9.]*\).*/\1 \2/p' "$work/peak.txt" | tail -1
}

median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

fonts() { pdffonts "$1" | tail -n +3 | grep -c . || true; }

# The browser page's cells, from the geometry make_sheet_html.py lays out (first card top right),
# with half the gap around each card.
/usr/bin/python3 - "$perf" > "$work/browser-cells.json" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import make_sheet_html as s
half = s.GAP_PT / 2
cells = []
for i in range(s.PER_PAGE):
    row, col = divmod(i, s.COLS)
    right = s.A4_W_PT - s.MARGIN_PT - col * (s.CARD_W_PT + s.GAP_PT)
    top = s.MARGIN_PT + row * (s.CARD_H_PT + s.GAP_PT)
    cells.append([right - s.CARD_W_PT - half, top - half, s.CARD_W_PT + 2 * half, s.CARD_H_PT + 2 * half])
print(json.dumps({"page": [s.A4_W_PT, s.A4_H_PT], "cells": cells}))
PY

echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-3s | %9s %9s | %9s %9s | %7s %7s\n' cards qr ours_s ours_MiB browser_s browser_MiB speed memory
for c in $cases; do
    n="${c%%:*}"; qr="${c##*:}"
    flag=(); [[ "$qr" == 1 ]] && flag=(--qr)
    /usr/bin/python3 "$perf/make_sheet_html.py" "$n" "$work/sheet.html" "${flag[@]}" --seed 1
    /usr/bin/python3 - "$perf" "$n" > "$work/cards.tsv" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import make_sheet_html
for user, password in make_sheet_html.make_credentials(int(sys.argv[2]), 1):
    print(f"{user}\t{password}")
PY
    ours_t=(); ours_m=(); br_t=(); br_m=()
    for run in 0 1 2 3; do
        read -r t m < <(measure "$cli" --cards "$work/cards.tsv" --out "$work/ours.pdf" "${flag[@]}")
        read -r bt bm < <(measure bash "$perf/browser_pdf.sh" "$work/sheet.html" "$work/browser.pdf")
        if ((run > 0)); then ours_t+=("$t"); ours_m+=("$m"); br_t+=("$bt"); br_m+=("$bm"); fi
    done
    ot="$(median "${ours_t[@]}")"; om="$(median "${ours_m[@]}")"
    bt="$(median "${br_t[@]}")"; bm="$(median "${br_m[@]}")"
    printf '%-8s %-3s | %9s %9s | %9s %9s | %6.1fx %6.1fx\n' "$n" "$qr" "$ot" "$om" "$bt" "$bm" \
        "$(echo "$bt / $ot" | bc -l)" "$(echo "$bm / $om" | bc -l)"
    if [[ "${CHECK:-1}" == 1 ]]; then
        "$cli" --cards "$work/cards.tsv" --out "$work/single.pdf" --workers 1 --cells "$work/ours-cells.json" \
            "${flag[@]}"
        echo "  fonts (pdffonts): ours $(fonts "$work/ours.pdf"), ours by one worker $(fonts "$work/single.pdf")," \
             "browser $(fonts "$work/browser.pdf")"
        for side in ours browser; do
            echo "  check of the $side PDF:"
            /usr/bin/python3 "$check" "$work/$side.pdf" --cards "$work/cards.tsv" --cells "$work/$side-cells.json" \
                "${flag[@]}" | sed 's/^/    /' || true
        done
    fi
done
