#!/usr/bin/env bash
# The whole-process benchmark. Builds the converter and the benchmark
# programs, generates seeded tabular documents of several sizes and converts
# each through the command-line tool (file conversion), the streaming entry
# points (4 KiB blocks) and the descriptor interface, next to the floor
# program on the same document. Prints MB/s of input (MB = 10^6 bytes) and
# peak RSS, as medians of several runs; the converter's times are given as
# ratios to the floor and to the file conversion measured in the same run,
# because absolute times on a shared machine say little. The file
# conversion, which syncs the worksheet before its rename and then its
# folder, is measured against the floor writing as durably (bench_floor
# --durable); the streaming host, which writes without syncing, against the
# plain floor. Ends with 8
# conversions in threads at once, the instructions one conversion of 1 MB
# executes per input byte (callgrind, when valgrind is installed),
# plain-text tables (a generated TSV and CSV of 126 columns, about 60%
# numbers) through xnv2wk1 beside SheetJS on the same TSV, the mixed table
# (bench_generate_mixed: labels, some with letters past ASCII, decimals,
# thousands groups, currency, percents and mm-dd-yy dates, as a document
# and as a TSV of the same cells), worksheets read back (a generated WK1 to
# CSV and to JSON Lines by xnv2wk1 dump, beside Gnumeric's ssconvert and
# SheetJS on the same file) and a check of the targets.
#
#   bench/run.sh [--sizes "1 8 100 1000"] [--table-sizes "1 8 100"]
#                [--sheetjs-sizes "1 8"] [--mixed-sizes "8"] [--read-sizes "1 100"]
#                [--others-sizes "1 100"] [--runs N] [--build DIR] [--work DIR] [--keep]
#
#   --sizes  document sizes in MB (default: 1 8 100 1000)
#   --table-sizes    plain-text table sizes in MB (default: 1 8 100)
#   --sheetjs-sizes  the table sizes SheetJS converts too (default: 1 8; it
#            holds the whole table, over 1 GB of memory for 8 MB); needs
#            node and npm ci in bench/, else it is left out, saying so
#   --mixed-sizes    the sizes of the mixed table's TSV in MB (default: 8;
#            the document of the same cells is about 1.6 times as large);
#            SheetJS converts those of them in --sheetjs-sizes
#   --read-sizes     worksheet sizes in MB read back (default: 1 100)
#   --others-sizes   the worksheet sizes Gnumeric and SheetJS read too, once
#            each (default: 1 100)
#   --runs   runs per size, median taken (default: 11 below 100 MB, whose
#            runs take a few hundredths of a second each and scatter most;
#            5 below 1000 MB; 3 for 1000 MB and more)
#   --build  an existing build directory to use instead of building one
#   --work   where documents and worksheets go (default: a new directory
#            under ${TMPDIR:-/tmp}); needs about 4 times the largest size
#   --keep   keep the documents and worksheets
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sizes="1 8 100 1000"
table_sizes="1 8 100"
sheetjs_sizes="1 8"
read_sizes="1 100"
others_sizes="1 100"
mixed_sizes="8"
runs=""
build=""
work=""
keep=0
seed=1994
thread_count=8

while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --table-sizes) table_sizes="$2"; shift 2 ;;
    --sheetjs-sizes) sheetjs_sizes="$2"; shift 2 ;;
    --read-sizes) read_sizes="$2"; shift 2 ;;
    --others-sizes) others_sizes="$2"; shift 2 ;;
    --mixed-sizes) mixed_sizes="$2"; shift 2 ;;
    -h | --help) sed -n '2,41p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done

if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/zrz20t-bench.XXXXXX")"
else
  mkdir -p "$work"
fi
cleanup() {
  if [ "$keep" = 0 ]; then
    rm -f "$work"/doc-*.xnv "$work"/table-*.tsv "$work"/table-*.csv "$work"/mixed-*.tsv \
      "$work"/mixed-*.xnv "$work"/*.wk1 "$work"/floor.out
    rm -f "$work"/read-*
    rm -rf "$work/threads"
  fi
}
trap cleanup EXIT

if [ -z "$build" ]; then
  build="$work/build"
  echo "building into $build ..."
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZRZ_BUILD_TESTS=OFF -DZRZ_BUILD_BENCHMARKS=ON >"$work/build.log"
  cmake --build "$build" >>"$work/build.log"
fi
bin="$build/bench"
cli="$build/cli/xnv2wk1"
for program in "$bin/bench_generate" "$bin/bench_generate_table" "$bin/bench_generate_mixed" \
  "$bin/bench_generate_worksheet" \
  "$bin/bench_floor" "$bin/bench_measure" \
  "$bin/bench_stream" "$bin/bench_descriptor" "$bin/bench_threads" "$cli"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing" >&2; exit 1; }
done

# ---- helpers ---------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mbps() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.1f", bytes / 1e6 / s }'; }

# Runs a command under bench_measure; sets seconds and rss (KiB). A
# conversion with warnings (status 12) counts as done.
measure() {
  local line status
  line="$("$bin/bench_measure" "$@" 2>>"$work/stderr.log")"
  read -r seconds rss status <<<"$line"
  if [ "$status" != 0 ] && [ "$status" != 12 ]; then
    echo "run.sh: '$*' ended with status $status (see $work/stderr.log)" >&2
    exit 1
  fi
}

free_kib() { df -Pk "$work" | awk 'NR == 2 { print $4 }'; }

# ---- the machine -----------------------------------------------------------

cores="$(nproc)"
model="$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
memory="$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo
echo "machine: $cores processors ($model), $memory, $(uname -sr)"
echo "compiler: $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt"), build type $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "documents: seed $seed; MB = 10^6 bytes; medians of the runs; ratios within one run"
echo

printf '%-8s %5s | %9s %9s %7s | %9s %8s | %9s %8s | %10s %10s\n' \
  "size" "runs" "floor" "file" "file/" "stream" "stream/" "descr." "descr./" "RSS file" "RSS stream"
printf '%-8s %5s | %9s %9s %7s | %9s %8s | %9s %8s | %10s %10s\n' \
  "" "" "MB/s" "MB/s" "floor" "MB/s" "file" "MB/s" "file" "KiB" "KiB"

declare -A ratio_floor ratio_stream ratio_descriptor rss_file rss_stream
descriptor_ok=1
largest=0

for size in $sizes; do
  bytes=$((size * 1000000))
  need_kib=$((bytes * 4 / 1024))
  if [ "$(free_kib)" -lt "$need_kib" ]; then
    echo "run.sh: not enough room in $work for the $size MB document; skipped" >&2
    continue
  fi
  n="$runs"
  if [ -z "$n" ]; then
    if [ "$size" -ge 1000 ]; then n=3; elif [ "$size" -ge 100 ]; then n=5; else n=11; fi
  fi
  doc="$work/doc-$size.xnv"
  "$bin/bench_generate" "$bytes" "$seed" "$doc" >/dev/null
  in_bytes="$(stat -c %s "$doc")"

  # The reference worksheet: its size sets the floor's output, and every
  # other way must write the same bytes.
  "$cli" --format 1 "$doc" "$work/file.wk1" 2>>"$work/stderr.log" || [ $? = 12 ]
  out_bytes="$(stat -c %s "$work/file.wk1")"
  "$bin/bench_stream" "$doc" "$work/stream.wk1" 4096
  cmp -s "$work/file.wk1" "$work/stream.wk1" || { echo "run.sh: the streamed worksheet differs" >&2; exit 1; }
  rm -f "$work/stream.wk1"
  descriptor=1
  if "$bin/bench_descriptor" "$doc" "$work/descriptor.wk1" 2>>"$work/stderr.log" &&
    cmp -s "$work/file.wk1" "$work/descriptor.wk1"; then :; else
    descriptor=0
    descriptor_ok=0
  fi
  rm -f "$work/file.wk1" "$work/descriptor.wk1"

  t_floor=() t_file=() t_stream=() t_descr=() r_file=() r_stream=()
  r_floor=() r_s=() r_d=()
  # Every output goes as soon as it is written, so that the work directory
  # holds the document and one worksheet at a time.
  for ((i = 0; i < n; i++)); do
    measure "$bin/bench_floor" --durable "$doc" "$work/floor.out" "$out_bytes"
    f="$seconds"
    rm -f "$work/floor.out"
    measure "$cli" --format 1 "$doc" "$work/file.wk1"
    c="$seconds"
    r_file+=("$rss")
    rm -f "$work/file.wk1"
    measure "$bin/bench_stream" "$doc" "$work/stream.wk1" 4096
    s="$seconds"
    r_stream+=("$rss")
    rm -f "$work/stream.wk1"
    d=""
    if [ "$descriptor" = 1 ]; then
      measure "$bin/bench_descriptor" "$doc" "$work/descriptor.wk1"
      d="$seconds"
      rm -f "$work/descriptor.wk1"
    fi
    t_floor+=("$f") t_file+=("$c") t_stream+=("$s")
    r_floor+=("$(ratio "$c" "$f")")
    r_s+=("$(ratio "$s" "$c")")
    if [ -n "$d" ]; then t_descr+=("$d") r_d+=("$(ratio "$d" "$c")"); fi
  done

  m_floor="$(printf '%s\n' "${t_floor[@]}" | median)"
  m_file="$(printf '%s\n' "${t_file[@]}" | median)"
  m_stream="$(printf '%s\n' "${t_stream[@]}" | median)"
  ratio_floor[$size]="$(printf '%s\n' "${r_floor[@]}" | median)"
  ratio_stream[$size]="$(printf '%s\n' "${r_s[@]}" | median)"
  rss_file[$size]="$(printf '%s\n' "${r_file[@]}" | median)"
  rss_stream[$size]="$(printf '%s\n' "${r_stream[@]}" | median)"
  if [ "$descriptor" = 1 ]; then
    m_descr="$(printf '%s\n' "${t_descr[@]}" | median)"
    ratio_descriptor[$size]="$(printf '%s\n' "${r_d[@]}" | median)"
    descr_mbps="$(mbps "$in_bytes" "$m_descr")"
    descr_ratio="${ratio_descriptor[$size]}"
  else
    descr_mbps="-" descr_ratio="failed"
  fi
  printf '%-8s %5s | %9s %9s %7.2f | %9s %8.3f | %9s %8s | %10.0f %10.0f\n' \
    "$size MB" "$n" "$(mbps "$in_bytes" "$m_floor")" "$(mbps "$in_bytes" "$m_file")" \
    "${ratio_floor[$size]}" "$(mbps "$in_bytes" "$m_stream")" "${ratio_stream[$size]}" \
    "$descr_mbps" "$descr_ratio" "${rss_file[$size]}" "${rss_stream[$size]}"
  if [ "$size" -gt "$largest" ]; then largest="$size"; fi
  [ "$keep" = 1 ] || [ "$size" = 8 ] || rm -f "$doc"
done

# ---- conversions in threads -------------------------------------------------

thread_doc="$work/doc-8.xnv"
if [ ! -f "$thread_doc" ]; then "$bin/bench_generate" 8000000 "$seed" "$thread_doc" >/dev/null; fi
mkdir -p "$work/threads"
# What the sizes before wrote is put on disk first, so that the file
# system's writing back of gigabytes does not run into the timed rounds.
sync
load_before="$(cut -d ' ' -f 1-3 /proc/loadavg)"
thread_rounds=9
read -r t_one t_all scaling cpu_one cpu_all <<<"$("$bin/bench_threads" "$thread_count" "$thread_doc" "$work/threads" "$thread_rounds")"
rm -rf "$work/threads"
[ "$keep" = 1 ] || rm -f "$thread_doc"
echo
echo "$thread_count conversions of the 8 MB document in threads at once: ${t_all}s, one alone: ${t_one}s (medians of $thread_rounds rounds)"
echo "  -> $scaling times the work of one conversion in the same time; the machine has $cores processors"
echo "  processor time per conversion: ${cpu_one}s alone, ${cpu_all}s amid $thread_count ($(ratio "$cpu_all" "$cpu_one") times)"
echo "  load average before the threads: $load_before"

# ---- instructions per byte ---------------------------------------------------

# A whole-program count of the instructions one file conversion of a 1 MB
# document executes (start-up and loading included), under callgrind;
# skipped without valgrind.
instructions_per_byte=""
if command -v valgrind >/dev/null; then
  count_doc="$work/doc-count.xnv"
  "$bin/bench_generate" 1000000 "$seed" "$count_doc" >/dev/null
  count_bytes="$(stat -c %s "$count_doc")"
  instructions="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$cli" --quiet \
    --option /DT "$count_doc" "$work/count.wk1" 2>&1 | sed -n 's/.*Collected : *//p')"
  rm -f "$count_doc" "$work/count.wk1"
  instructions_per_byte="$(ratio "$instructions" "$count_bytes")"
  echo
  echo "instructions of one file conversion of the 1 MB document: $instructions, $instructions_per_byte per input byte"
else
  echo
  echo "instructions per input byte: valgrind is not installed; not counted"
fi

# ---- plain-text tables ------------------------------------------------------

sheetjs_ready=1
if ! command -v node >/dev/null 2>&1; then
  echo; echo "SheetJS left out: node is not installed"; sheetjs_ready=0
elif [ ! -f "$root/bench/node_modules/xlsx/package.json" ]; then
  echo; echo "SheetJS left out: run npm ci in bench/"; sheetjs_ready=0
fi
echo
printf '%-8s %5s | %9s %10s | %9s %10s | %10s %10s %9s\n' \
  "table" "runs" "TSV" "RSS TSV" "CSV" "RSS CSV" "SheetJS" "RSS" "SheetJS/"
printf '%-8s %5s | %9s %10s | %9s %10s | %10s %10s %9s\n' \
  "" "" "MB/s" "KiB" "MB/s" "KiB" "MB/s" "KiB" "TSV"
declare -A table_rss sheetjs_ratio
table_largest=0
for size in $table_sizes; do
  bytes=$((size * 1000000))
  if [ "$(free_kib)" -lt $((bytes * 5 / 1024)) ]; then
    echo "run.sh: not enough room in $work for the $size MB table; skipped" >&2
    continue
  fi
  n="$runs"
  if [ -z "$n" ]; then
    if [ "$size" -ge 1000 ]; then n=3; elif [ "$size" -ge 100 ]; then n=5; else n=11; fi
  fi
  tsv="$work/table-$size.tsv" csv="$work/table-$size.csv"
  "$bin/bench_generate_table" "$bytes" "$seed" "$tsv" tsv >/dev/null
  "$bin/bench_generate_table" "$bytes" "$seed" "$csv" csv >/dev/null
  in_bytes="$(stat -c %s "$tsv")"
  t_tsv=() t_csv=() r_tsv=() r_csv=()
  for ((i = 0; i < n; i++)); do
    measure "$cli" -q "$tsv" "$work/table.wk1"
    t_tsv+=("$seconds") r_tsv+=("$rss")
    rm -f "$work"/table*.wk1
    measure "$cli" -q "$csv" "$work/table.wk1"
    t_csv+=("$seconds") r_csv+=("$rss")
    rm -f "$work"/table*.wk1
  done
  m_tsv="$(printf '%s\n' "${t_tsv[@]}" | median)"
  m_csv="$(printf '%s\n' "${t_csv[@]}" | median)"
  table_rss[$size]="$(printf '%s\n' "${r_csv[@]}" | median)"
  js_mbps="-" js_rss="-" js_ratio="-"
  if [ "$sheetjs_ready" = 1 ] && [[ " $sheetjs_sizes " == *" $size "* ]]; then
    # SheetJS takes long: three runs, the median.
    t_js=() rs_js=()
    for ((i = 0; i < 3; i++)); do
      measure node "$root/bench/sheetjs_convert.js" "$tsv" "$work/sheetjs.wk1"
      t_js+=("$seconds") rs_js+=("$rss")
      rm -f "$work/sheetjs.wk1"
    done
    m_js="$(printf '%s\n' "${t_js[@]}" | median)"
    js_mbps="$(mbps "$in_bytes" "$m_js")"
    js_rss="$(printf '%s\n' "${rs_js[@]}" | median)"
    js_ratio="$(ratio "$m_js" "$m_tsv")"
    sheetjs_ratio[$size]="$js_ratio"
  fi
  printf '%-8s %5s | %9s %10.0f | %9s %10.0f | %10s %10s %9s\n' \
    "$size MB" "$n" "$(mbps "$in_bytes" "$m_tsv")" "$(printf '%s\n' "${r_tsv[@]}" | median)" \
    "$(mbps "$in_bytes" "$m_csv")" "${table_rss[$size]}" "$js_mbps" "$js_rss" "$js_ratio"
  if [ "$size" -gt "$table_largest" ]; then table_largest="$size"; fi
  [ "$keep" = 1 ] || rm -f "$tsv" "$csv"
done

# ---- the mixed table -----------------------------------------------------------

# One table of realistic shape as an intermediate document and as a TSV of
# the same cells. The document: the floor, the file conversion and the
# streaming conversion in turn, each ratio taken run by run. The TSV:
# xnv2wk1 on it and on the bench's own TSV of the same size in turn, and
# SheetJS on it.
echo
echo "mixed table (bench_generate_mixed): the document, then the TSV of the same cells"
printf '%-8s %5s | %9s %9s %7s | %9s %7s | %9s %9s %8s | %10s %9s\n' \
  "mixed" "runs" "floor" "file" "file/" "stream" "stream/" "TSV" "own TSV" "own TSV/" "SheetJS" "SheetJS/"
printf '%-8s %5s | %9s %9s %7s | %9s %7s | %9s %9s %8s | %10s %9s\n' \
  "" "" "MB/s" "MB/s" "floor" "MB/s" "floor" "MB/s" "MB/s" "mixed" "MB/s" "TSV"
declare -A mixed_floor mixed_stream_floor mixed_own mixed_sheetjs
for size in $mixed_sizes; do
  bytes=$((size * 1000000))
  if [ "$(free_kib)" -lt $((bytes * 8 / 1024)) ]; then
    echo "run.sh: not enough room in $work for the $size MB mixed table; skipped" >&2
    continue
  fi
  n="$runs"
  if [ -z "$n" ]; then
    if [ "$size" -ge 1000 ]; then n=3; elif [ "$size" -ge 100 ]; then n=5; else n=11; fi
  fi
  mtsv="$work/mixed-$size.tsv" mdoc="$work/mixed-$size.xnv" own="$work/table-own-$size.tsv"
  "$bin/bench_generate_mixed" "$size" "$seed" "$mtsv" "$mdoc" >/dev/null
  "$bin/bench_generate_table" "$bytes" "$seed" "$own" tsv >/dev/null
  doc_bytes="$(stat -c %s "$mdoc")" tsv_bytes="$(stat -c %s "$mtsv")" own_bytes="$(stat -c %s "$own")"
  "$cli" --format 1 "$mdoc" "$work/file.wk1" 2>>"$work/stderr.log" || [ $? = 12 ]
  out_bytes="$(stat -c %s "$work/file.wk1")"
  "$bin/bench_stream" "$mdoc" "$work/stream.wk1" 4096
  cmp -s "$work/file.wk1" "$work/stream.wk1" || { echo "run.sh: the streamed worksheet differs" >&2; exit 1; }
  rm -f "$work/file.wk1" "$work/stream.wk1"
  t_f=() t_c=() t_s=() r_cf=() r_sf=() t_t=() t_o=() r_ot=()
  for ((i = 0; i < n; i++)); do
    measure "$bin/bench_floor" "$mdoc" "$work/floor.out" "$out_bytes"
    f="$seconds"
    rm -f "$work/floor.out"
    measure "$bin/bench_floor" --durable "$mdoc" "$work/floor.out" "$out_bytes"
    fd="$seconds"
    rm -f "$work/floor.out"
    measure "$cli" --format 1 "$mdoc" "$work/file.wk1"
    c="$seconds"
    rm -f "$work/file.wk1"
    measure "$bin/bench_stream" "$mdoc" "$work/stream.wk1" 4096
    st="$seconds"
    rm -f "$work/stream.wk1"
    measure "$cli" -q "$mtsv" "$work/table.wk1"
    tt="$seconds"
    rm -f "$work"/table*.wk1
    measure "$cli" -q "$own" "$work/table.wk1"
    to="$seconds"
    rm -f "$work"/table*.wk1
    t_f+=("$f") t_c+=("$c") t_s+=("$st") t_t+=("$tt") t_o+=("$to")
    r_cf+=("$(ratio "$c" "$fd")") r_sf+=("$(ratio "$st" "$f")")
    # How much faster the own TSV goes, per byte.
    r_ot+=("$(awk -v a="$tt" -v b="$to" -v ab="$tsv_bytes" -v bb="$own_bytes" 'BEGIN { printf "%.3f", (a / ab) / (b / bb) }')")
  done
  mixed_floor[$size]="$(printf '%s\n' "${r_cf[@]}" | median)"
  mixed_stream_floor[$size]="$(printf '%s\n' "${r_sf[@]}" | median)"
  mixed_own[$size]="$(printf '%s\n' "${r_ot[@]}" | median)"
  m_t="$(printf '%s\n' "${t_t[@]}" | median)"
  js_mbps="-" js_ratio="-"
  if [ "$sheetjs_ready" = 1 ] && [[ " $sheetjs_sizes " == *" $size "* ]]; then
    t_js=()
    for ((i = 0; i < 3; i++)); do
      measure node "$root/bench/sheetjs_convert.js" "$mtsv" "$work/sheetjs.wk1"
      t_js+=("$seconds")
      rm -f "$work/sheetjs.wk1"
    done
    m_js="$(printf '%s\n' "${t_js[@]}" | median)"
    js_mbps="$(mbps "$tsv_bytes" "$m_js")"
    js_ratio="$(ratio "$m_js" "$m_t")"
    mixed_sheetjs[$size]="$js_ratio"
  fi
  printf '%-8s %5s | %9s %9s %7.2f | %9s %7.2f | %9s %9s %8.2f | %10s %9s\n' \
    "$size MB" "$n" "$(mbps "$doc_bytes" "$(printf '%s\n' "${t_f[@]}" | median)")" \
    "$(mbps "$doc_bytes" "$(printf '%s\n' "${t_c[@]}" | median)")" "${mixed_floor[$size]}" \
    "$(mbps "$doc_bytes" "$(printf '%s\n' "${t_s[@]}" | median)")" "${mixed_stream_floor[$size]}" \
    "$(mbps "$tsv_bytes" "$m_t")" "$(mbps "$own_bytes" "$(printf '%s\n' "${t_o[@]}" | median)")" \
    "${mixed_own[$size]}" "$js_mbps" "$js_ratio"
  [ "$keep" = 1 ] || rm -f "$mtsv" "$mdoc" "$own"
done

# The instructions per input byte of the 1 MB mixed table, as a document
# and as the TSV, counted as for the bench's document above.
mixed_doc_ipb="" mixed_tsv_ipb=""
if command -v valgrind >/dev/null; then
  mtsv="$work/mixed-count.tsv" mdoc="$work/mixed-count.xnv"
  "$bin/bench_generate_mixed" 1 "$seed" "$mtsv" "$mdoc" >/dev/null
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$cli" "$@" 2>&1 | sed -n 's/.*Collected : *//p'
  }
  d_i="$(count --quiet --option /DT "$mdoc" "$work/count.wk1")"
  rm -f "$work/count.wk1"
  t_i="$(count -q "$mtsv" "$work/count.wk1")"
  rm -f "$work/count.wk1"
  mixed_doc_ipb="$(ratio "$d_i" "$(stat -c %s "$mdoc")")"
  mixed_tsv_ipb="$(ratio "$t_i" "$(stat -c %s "$mtsv")")"
  rm -f "$mtsv" "$mdoc"
  echo "instructions per input byte, 1 MB mixed table: document $mixed_doc_ipb ($d_i), TSV $mixed_tsv_ipb ($t_i)"
fi

# ---- worksheets read back ---------------------------------------------------

# xnv2wk1 dump writes to standard output, sent to a file by a shell whose
# `exec` keeps the measured process the reader itself.
echo
printf '%-8s %5s | %9s %10s | %9s %10s | %10s %10s | %10s %10s %10s\n' \
  "sheet" "runs" "CSV" "RSS CSV" "JSON" "RSS JSON" "Gnumeric" "RSS" "SheetJS" "RSS CSV" "RSS JSON"
printf '%-8s %5s | %9s %10s | %9s %10s | %10s %10s | %10s %10s %10s\n' \
  "" "" "MB/s" "KiB" "MB/s" "KiB" "MB/s" "KiB" "MB/s" "KiB" "KiB"
declare -A read_rss
read_largest=0
for size in $read_sizes; do
  bytes=$((size * 1000000))
  n="$runs"
  if [ -z "$n" ]; then if [ "$size" -ge 100 ]; then n=5; else n=11; fi; fi
  sheet="$work/read-$size.wk1"
  "$bin/bench_generate_worksheet" "$bytes" "$seed" "$sheet" >/dev/null
  in_bytes="$(stat -c %s "$sheet")"
  t_c=() r_c=() t_j=() r_j=()
  for ((i = 0; i < n; i++)); do
    measure sh -c 'exec "$0" dump --csv "$1" >"$2"' "$cli" "$sheet" "$work/read-out.csv"
    t_c+=("$seconds") r_c+=("$rss")
    measure sh -c 'exec "$0" dump --json "$1" >"$2"' "$cli" "$sheet" "$work/read-out.jsonl"
    t_j+=("$seconds") r_j+=("$rss")
  done
  m_c="$(printf '%s\n' "${t_c[@]}" | median)" m_j="$(printf '%s\n' "${t_j[@]}" | median)"
  read_rss[$size]="$(printf '%s\n' "${r_j[@]}" | median)"
  g_mbps="-" g_rss="-" s_mbps="-" s_rss="-" s_rss_j="-"
  if [[ " $others_sizes " == *" $size "* ]]; then
    if command -v ssconvert >/dev/null 2>&1; then
      measure ssconvert --export-type=Gnumeric_stf:stf_csv "$sheet" "$work/read-gnumeric.csv"
      g_mbps="$(mbps "$in_bytes" "$seconds")" g_rss="$rss"
    fi
    if [ "$sheetjs_ready" = 1 ]; then
      measure node --max-old-space-size=16384 "$root/bench/sheetjs_read.js" "$sheet" "$work/read-sheetjs.csv" csv
      s_mbps="$(mbps "$in_bytes" "$seconds")" s_rss="$rss"
      measure node --max-old-space-size=16384 "$root/bench/sheetjs_read.js" "$sheet" "$work/read-sheetjs.jsonl" json
      s_rss_j="$rss"
    fi
  fi
  printf '%-8s %5s | %9s %10.0f | %9s %10.0f | %10s %10s | %10s %10s %10s\n' \
    "$size MB" "$n" "$(mbps "$in_bytes" "$m_c")" "$(printf '%s\n' "${r_c[@]}" | median)" \
    "$(mbps "$in_bytes" "$m_j")" "${read_rss[$size]}" "$g_mbps" "$g_rss" "$s_mbps" "$s_rss" "$s_rss_j"
  if [ "$size" -gt "$read_largest" ]; then read_largest="$size"; fi
  [ "$keep" = 1 ] || rm -f "$sheet" "$work"/read-out.* "$work"/read-gnumeric.csv "$work"/read-sheetjs.*
done

# ---- the targets ------------------------------------------------------------

echo
echo "targets:"
verdict() { if awk -v v="$2" -v op="$3" -v lim="$4" 'BEGIN { exit !((op == "<=") ? v <= lim : v >= lim) }'; then echo "  pass  $1: $2 (target $3 $4)"; else echo "  FAIL  $1: $2 (target $3 $4)"; fi; }
for size in 8 100; do
  if [ -n "${ratio_floor[$size]:-}" ]; then verdict "file conversion / floor, $size MB" "${ratio_floor[$size]}" "<=" 1.0; fi
done
smallest="$(printf '%s\n' "${!rss_file[@]}" | sort -n | head -1)"
if [ -n "$smallest" ] && [ "$largest" != "$smallest" ]; then
  verdict "peak RSS of the file conversion, $largest MB / $smallest MB" \
    "$(ratio "${rss_file[$largest]}" "${rss_file[$smallest]}")" "<=" 1.10
  verdict "peak RSS of the streaming conversion, $largest MB / $smallest MB" \
    "$(ratio "${rss_stream[$largest]}" "${rss_stream[$smallest]}")" "<=" 1.10
fi
for size in $sizes; do
  if [ -n "${ratio_stream[$size]:-}" ]; then verdict "streaming / file conversion, $size MB" "${ratio_stream[$size]}" "<=" 1.05; fi
  if [ -n "${ratio_descriptor[$size]:-}" ]; then verdict "descriptor / file conversion, $size MB" "${ratio_descriptor[$size]}" "<=" 1.5; fi
done
if [ -n "$instructions_per_byte" ]; then
  verdict "instructions per input byte, 1 MB document" "$instructions_per_byte" "<=" 30
fi
for size in "${!sheetjs_ratio[@]}"; do
  verdict "SheetJS time / xnv2wk1 time on the same TSV, $size MB" "${sheetjs_ratio[$size]}" ">=" 100
done
table_smallest="$(printf '%s\n' "${!table_rss[@]}" | sort -n | head -1)"
if [ -n "$table_smallest" ] && [ "$table_largest" != "$table_smallest" ]; then
  verdict "peak RSS of a CSV, $table_largest MB / $table_smallest MB" \
    "$(ratio "${table_rss[$table_largest]}" "${table_rss[$table_smallest]}")" "<=" 1.10
fi
read_smallest="$(printf '%s\n' "${!read_rss[@]}" | sort -n | head -1)"
if [ -n "$read_smallest" ] && [ "$read_largest" != "$read_smallest" ]; then
  verdict "peak RSS of dump --json, $read_largest MB / $read_smallest MB" \
    "$(ratio "${read_rss[$read_largest]}" "${read_rss[$read_smallest]}")" "<=" 1.10
fi
for size in "${!mixed_floor[@]}"; do
  verdict "mixed table: document file conversion / floor, $size MB" "${mixed_floor[$size]}" "<=" 1.0
  verdict "mixed table: document streaming conversion / floor, $size MB" "${mixed_stream_floor[$size]}" "<=" 1.0
  verdict "mixed table: time per byte on the TSV / on the own TSV, $size MB" "${mixed_own[$size]}" "<=" 1.5
done
for size in "${!mixed_sheetjs[@]}"; do
  verdict "mixed table: SheetJS time / xnv2wk1 time on the TSV, $size MB" "${mixed_sheetjs[$size]}" ">=" 100
done
if [ -n "$mixed_doc_ipb" ]; then
  verdict "mixed table: instructions per input byte, 1 MB document" "$mixed_doc_ipb" "<=" 30
  verdict "mixed table: instructions per input byte, 1 MB TSV" "$mixed_tsv_ipb" "<=" 40
fi
if [ "$descriptor_ok" = 0 ]; then echo "  FAIL  the descriptor interface did not give the file conversion's worksheet"; fi
if [ "$cores" -ge "$thread_count" ]; then
  verdict "$thread_count conversions in threads" "$scaling" ">=" 7
else
  echo "  n/a   $thread_count conversions in threads: $scaling (needs $thread_count processors, the machine has $cores)"
fi
