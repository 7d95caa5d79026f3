#!/usr/bin/env bash
# Times our card sheet PDF against a browser's print of the same cards, side by side in one run:
# for each case the HTML page and the card list are made first (untimed), then one warm-up and
# three counted runs of each side, interleaved. Prints the medians of the wall time and of the
# whole process tree's peak memory (sum of Pss, tree_peak.py), and the ratios.
#
#   bench/pdf/compare_browser.sh [BUILD_DIR]      (default: build-release)
#
# Needs Chromium, python3-qrcode, fonts-noto-core, poppler-utils and zbar-tools, and the
# browser-print scripts in ../shared/perf (PERF_DIR). CASES overrides the cases run, e.g.
# CASES="1000:0 1000:1".
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-release}"
perf="${PERF_DIR:-$root/../shared/perf}"
cli="$build/bench-bin/card_sheet_cli"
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

printf '%-8s %-3s | %9s %9s | %9s %9s | %7s %7s\n' cards qr ours_s ours_MiB browser_s browser_MiB speed memory
echo "cores: $(nproc)"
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
    if [[ "$qr" == 1 ]]; then
        /usr/bin/python3 "$perf/check_pdf.py" "$work/ours.pdf" --cards "$n" --qr >/dev/null ||
            echo "  our PDF failed check_pdf.py" >&2
    fi
done
