/*
 * Writes a small report cell by cell with the worksheet writer
 * (zrz20t/worksheet.h): a title, a header row, three rows of figures with
 * their formats and a date, and the column widths.
 *
 *   write_worksheet OUT.wk1
 */
#include <stdio.h>
#include <zrz20t/worksheet.h>

static int failed(const char* what, zrz_error e) {
  fprintf(stderr, "write_worksheet: %s: %s\n", what, zrz_error_message(e));
  return 1;
}

int main(int argc, char** argv) {
  static const char* const items[] = {"Tea", "Coffee", "Cocoa"};
  static const double prices[] = {3.5, 4.25, 2.75};
  static const double shares[] = {0.25, 0.5, 0.25};
  const zrz_cell_format money = {ZRZ_FORMAT_CURRENCY, 2};
  const zrz_cell_format percent = {ZRZ_FORMAT_PERCENT, 0};
  const zrz_datetime day = {2024, 3, 15, 0, 0, 0};
  zrz_worksheet_options options;
  zrz_worksheet* sheet;
  zrz_error e;
  uint32_t row;

  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.wk1\n", argv[0]);
    return 64;
  }
  zrz_worksheet_options_init(&options);
  options.target = ZRZ_TARGET_2X;
  e = zrz_worksheet_open(argv[1], &options, &sheet);
  if (e != ZRZ_OK) return failed(zrz_system_message(), e);

  /* Widths come before the first cell. */
  zrz_worksheet_set_column_width(sheet, 0, 14);
  zrz_worksheet_set_column_width(sheet, 1, 10);

  zrz_worksheet_write_label(sheet, 0, 0, "Price list");
  zrz_worksheet_write_date(sheet, 0, 1, &day, NULL);
  zrz_worksheet_write_label(sheet, 2, 0, "Item");
  zrz_worksheet_write_label_aligned(sheet, 2, 1, "Price", ZRZ_ALIGN_RIGHT);
  zrz_worksheet_write_label_aligned(sheet, 2, 2, "Share", ZRZ_ALIGN_RIGHT);
  for (row = 0; row < 3; ++row) {
    zrz_worksheet_write_label(sheet, 3 + row, 0, items[row]);
    zrz_worksheet_write_number(sheet, 3 + row, 1, prices[row], &money);
    zrz_worksheet_write_number(sheet, 3 + row, 2, shares[row], &percent);
  }

  /* Every failed call is kept: a refused one (a cell above a row already
   * written, a bad number or format) and a failed write alike make close
   * return the first error and leave no file, so one check at the end is
   * enough. zrz_worksheet_message() would say which call failed and why;
   * once the worksheet is closed, zrz_system_message() still says why a
   * write failed. */
  e = zrz_worksheet_close(sheet);
  if (e == ZRZ_ERROR_WRITE_FAILED || e == ZRZ_ERROR_DISK_FULL)
    return failed(zrz_system_message(), e);
  if (e != ZRZ_OK) return failed(argv[1], e);
  printf("wrote %s\n", argv[1]);
  return 0;
}
