/*
 * Writes an invoice with the writer's calls beyond numbers and labels
 * (zrz20t/worksheet.h): cells named as in a spreadsheet ("B2"), a string
 * formula with the text it shows, blank cells formatted for the amounts to
 * come, dates from a calendar date and from a Unix time, labels given as
 * UTF-8 in the code page the options choose, and the column widths set
 * once the cells are written.
 *
 *   write_invoice OUT.wk1
 */
#include <stdio.h>
#include <zrz20t/worksheet.h>

static int failed(const char* what, zrz_error e) {
  fprintf(stderr, "write_invoice: %s: %s\n", what, zrz_error_message(e));
  return 1;
}

/* A cell by its name, such as "B2". */
static zrz_error label_at(zrz_worksheet* sheet, const char* name, const char* text) {
  uint32_t row;
  uint16_t column;
  zrz_error e = zrz_cell_from_name(name, &row, &column);
  return e != ZRZ_OK ? e : zrz_worksheet_write_label(sheet, row, column, text);
}

int main(int argc, char** argv) {
  const zrz_cell_format money = {ZRZ_FORMAT_CURRENCY, 2};
  const zrz_cell_format day = {ZRZ_FORMAT_SPECIAL, ZRZ_SPECIAL_DATE_DMY};
  const zrz_datetime issued = {2024, 3, 15, 0, 0, 0.0};
  zrz_worksheet_options options;
  zrz_worksheet* sheet;
  double serial;
  char name[16];
  zrz_error e;

  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.wk1\n", argv[0]);
    return 64;
  }
  zrz_worksheet_options_init(&options);
  options.charset = ZRZ_CHARSET_CP850; /* Gnumeric's page */
  e = zrz_worksheet_open(argv[1], &options, &sheet);
  if (e != ZRZ_OK) return failed(zrz_system_message(), e);

  label_at(sheet, "A1", "Invoice");
  label_at(sheet, "B1", "ACME");
  /* A string formula: readers show "to ACME" until they recalculate. */
  zrz_worksheet_write_string_formula(sheet, 0, 2, "+\"to \"&B1", "to ACME", NULL);

  /* UTF-8 in, code page 850 out; the euro sign is in no Lotus page. */
  zrz_worksheet_write_utf8_label(sheet, 0, 3,
                                 "Stra\xC3\x9F"
                                 "e 1, \xE2\x82\xAC",
                                 ZRZ_ALIGN_LEFT);

  label_at(sheet, "A2", "Issued");
  if (zrz_lotus_date_serial(&issued, &serial) == ZRZ_OK)
    zrz_worksheet_write_number(sheet, 1, 1, serial, &day);
  label_at(sheet, "A3", "Sent");
  /* 2024-03-15 12:30 UTC as a Unix time. */
  if (zrz_lotus_serial_from_unix(1710505800.0, &serial) == ZRZ_OK)
    zrz_worksheet_write_number(sheet, 2, 1, serial, &day);

  /* Amounts still to be filled in: blank, but formatted as money. */
  label_at(sheet, "A4", "Amount");
  zrz_worksheet_write_blank(sheet, 3, 1, &money);
  zrz_worksheet_write_blank(sheet, 3, 2, &money);

  /* Widths may come after the cells. */
  zrz_worksheet_set_column_widths(sheet, 0, 0, 10);
  zrz_worksheet_set_column_widths(sheet, 1, 2, 12);

  printf("%llu characters written as '?'\n", (unsigned long long)zrz_worksheet_replaced(sheet));
  /* Every failed call above is kept: close returns the first. */
  e = zrz_worksheet_close(sheet);
  if (e != ZRZ_OK) return failed(argv[1], e);
  zrz_cell_name(3, 2, name, sizeof name);
  printf("wrote %s (its last cell %s)\n", argv[1], name);
  return 0;
}
