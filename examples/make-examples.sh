#!/usr/bin/env bash
# Writes the example intermediate documents of this folder. Each text line
# below is one line of a document; T is a tab, N a line end, and the other
# tokens (tab stops, margins, page texts, column layouts, characters outside
# ASCII) are written by tok.
set -euo pipefail
cd "$(dirname "$0")"

sep=$'\x1f'
tok() {  # tok NAME [PARAM...]: ESC, mark, name, parameters, terminator
  local name="$1"
  shift
  local IFS="$sep"
  printf '\x1b\x1d%s%s\x1e' "$name" "$*"
}
T="$(tok TAB)"
N="$(tok HNL)"
ue="$(tok HEX 81)"  # u with diaeresis, in code page 437
ae="$(tok HEX 84)"  # a with diaeresis
oe="$(tok HEX 94)"  # o with diaeresis
ss="$(tok HEX E1)"  # sharp s
line() {  # line FIELD...: the fields of one line, tab-separated
  local first=1
  for f in "$@"; do
    [ $first -eq 1 ] || printf '%s' "$T"
    printf '%s' "$f"
    first=0
  done
  printf '%s' "$N"
}

# An invoice. Tab stops at 27, 33, 45 and 57 make the columns 26, 6, 12 and
# 12 characters wide.
{
  tok DID 1
  tok NTB 00 00 00 10 40 04 00 40
  line "Northwind Office Supplies"
  line "12 Harbour Street, Springfield"
  line
  line "Invoice" "" "No. 1994-117"
  line "Date" "" "14 March 1994"
  line "Customer" "" "Acme Engineering Ltd."
  line
  line "Item" "Qty" "Unit price" "Amount"
  line "Paper, A4, 500 sheets" "10" "\$4.95" "\$49.50"
  line "Toner cartridge" "2" "\$89.00" "\$178.00"
  line "Desk lamp" "1" "\$34.50" "\$34.50"
  line "Stapler, heavy duty" "3" "\$12.25" "\$36.75"
  line
  line "Subtotal" "" "" "\$298.75"
  line "Sales tax" "" "8%" "\$23.90"
  line "Total" "" "" "\$322.65"
  line
  printf 'Payment within 30 days.'
} >invoice.xnv

# A quarterly report with margins, page texts and tab stops. HF2 gives the
# text on top of each page (the worksheet's HEADER record: company | title |
# date), HF1 the one at the bottom (FOOTER: the page number). With the left
# margin at 5, tab stops at 21, 31, 41, 51, 61 and 73 make the columns 16,
# 10, 10, 10, 10 and 12 wide.
{
  tok DID 1
  tok RSM 0 0 5 72
  tok SFL 0 0 60 0
  tok STP 0 3
  tok SBP 4
  tok HF1
  printf 'Page '
  tok PPN
  tok HFX
  tok HF2
  printf 'Northwind Traders'
  tok SNL
  printf 'Quarterly report'
  tok SNL
  tok DTF
  tok HFX
  tok NTB 00 00 04 01 00 40 10 04 00 40
  line "Regional sales 1994, thousands of dollars"
  line
  line "Region" "Q1" "Q2" "Q3" "Q4" "Year"
  line "North" "1,250.50" "1,310.00" "1,402.75" "1,388.00" "5,351.25"
  line "South" "980.00" "1,020.50" "995.25" "1,104.00" "4,099.75"
  line "East" "1,430.00" "1,385.50" "1,460.00" "1,512.25" "5,787.75"
  line "West" "760.25" "802.00" "845.50" "910.00" "3,317.75"
  line "Total" "4,420.75" "4,518.00" "4,703.50" "4,914.25" "18,556.50"
  line
  line "Growth" "-2.5%" "2.2%" "4.1%" "4.5%"
} >quarterly-report.xnv

# A German price list: decimal commas and Deutsche Mark, for the version
# code 1012DM (decimal comma, currency DM).
{
  tok DID 1
  tok NTB 00 00 00 40 04 00 10
  line "Preisliste Herbst 1994"
  line
  line "Artikel" "Menge" "Preis" "Rabatt"
  line "B${ue}rostuhl Komfort" "12" "DM 349,00" "5%"
  line "Schreibtisch, Buche" "4" "DM 1.249,50" "10%"
  line "Aktenschrank" "7" "DM 489,90" "7,5%"
  line "Papierkorb" "25" "DM 12,95" "0%"
  line
  line "Summe ohne Rabatt" "48" "DM 12.939,05"
  line "Mehrwertsteuer" "" "15%"
  line
  printf 'Gro%shandel M%sller & S%shne, K%sln' "$ss" "$ue" "$oe" "$oe"
} >european-prices.xnv

# A conference programme set in a column layout of four columns (10, 24, 12
# and 6 characters wide): every column break ends a column, the fourth a row.
{
  tok DID 1
  tok CDS 8 4 0 10 0 10 34 0 34 46 0 46 52 0
  B="$(tok HCB)"
  row() { printf '%s' "$1" "$B" "$2" "$B" "$3" "$B" "$4" "$B"; }
  row "Time" "Session" "Room" "Seats"
  row "9:00" "Welcome and keynote" "Main hall" "400"
  row "10:30" "Spreadsheets at work" "Room A" "60"
  row "10:30" "Printing reports" "Room B" "45"
  row "12:00" "Lunch" "Foyer" ""
  row "13:30" "Macros for beginners" "Room A" "60"
  row "15:00" "Questions and answers" "Main hall" "400"
  tok ECM
} >column-layout.xnv
