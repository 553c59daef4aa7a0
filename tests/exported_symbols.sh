#!/usr/bin/env bash
# The shared library exports the entry points, the global memory calls and
# the count of rows not written, the worksheet writer and the table
# conversion only.
set -euo pipefail
lib="$1"
expected="FILTERCLEANUP FILTERGETDESCRIPTOR FILTERRUN FILTERTO PUTXNVTEMPBLOCK STARTXNVCONVERTER STOPXNVCONVERTER WEP XNVGETINFO XNVTO XNVTOEMALLOC XNVTOIFS ZRZT ZRZ_GlobalAlloc ZRZ_GlobalFree ZRZ_GlobalLock ZRZ_GlobalSize ZRZ_GlobalUnlock ZRZ_RowsNotWritten zrz_convert_table_file zrz_error_message zrz_table_abandon zrz_table_feed zrz_table_finish zrz_table_guess_kind zrz_table_open zrz_table_part_name zrz_worksheet_close zrz_worksheet_open zrz_worksheet_open_writer zrz_worksheet_set_column_width zrz_worksheet_write_date zrz_worksheet_write_label zrz_worksheet_write_label_aligned zrz_worksheet_write_number"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRW]$/ {sub(/@.*/, "", $3); print $3}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
