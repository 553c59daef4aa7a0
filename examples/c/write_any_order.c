/*
 * Writes a table whose cells come in no order (zrz20t/worksheet.h with the
 * option ZRZ_ORDER_ANY): the totals row first, then the rows above it from
 * the bottom up, the widths last. The writer holds the cells (spilling
 * them to temporary files past sort_memory) and writes them in row order
 * at close.
 *
 *   write_any_order OUT.wk1
 */
#include <stdio.h>
#include <zrz20t/worksheet.h>

int main(int argc, char** argv) {
  static const char* const months[] = {"January", "February", "March"};
  static const double sales[] = {1200.0, 950.5, 1410.25};
  const zrz_cell_format money = {ZRZ_FORMAT_CURRENCY, 2};
  zrz_worksheet_options options;
  zrz_worksheet* sheet;
  zrz_error e;
  int k;

  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.wk1\n", argv[0]);
    return 64;
  }
  zrz_worksheet_options_init(&options);
  options.cell_order = ZRZ_ORDER_ANY;
  options.sort_memory = 1024 * 1024; /* held in memory up to 1 MiB */
  e = zrz_worksheet_open(argv[1], &options, &sheet);
  if (e != ZRZ_OK) {
    fprintf(stderr, "write_any_order: %s\n", zrz_system_message());
    return 1;
  }
  /* The total below the rows it adds up, written first. */
  zrz_worksheet_write_label(sheet, 4, 0, "Total");
  zrz_worksheet_write_formula(sheet, 4, 1, "@SUM(B2..B4)", 3560.75, &money);
  for (k = 2; k >= 0; --k) {
    zrz_worksheet_write_label(sheet, 1 + k, 0, months[k]);
    zrz_worksheet_write_number(sheet, 1 + k, 1, sales[k], &money);
  }
  zrz_worksheet_write_label(sheet, 0, 0, "Month");
  zrz_worksheet_write_label_aligned(sheet, 0, 1, "Sales", ZRZ_ALIGN_RIGHT);
  zrz_worksheet_set_column_widths(sheet, 0, 1, 12);

  e = zrz_worksheet_close(sheet);
  if (e != ZRZ_OK) {
    fprintf(stderr, "write_any_order: %s: %s\n", argv[1], zrz_error_message(e));
    return 1;
  }
  printf("wrote %s\n", argv[1]);
  return 0;
}
