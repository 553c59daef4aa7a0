/* A host written in C: converts a document through the shared library,
 * writes a worksheet with the worksheet writer, and checks both worksheets
 * byte for byte; converts a small CSV table with the one-call file form;
 * reads a worksheet back with the reader, from a path and from memory. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zrz20t.h"

static int reports = 0;

static int16_t progress(int16_t percent) {
  (void)percent;
  ++reports;
  return 0;
}

/* The worksheet writer: one label and one formula, checked byte for byte. */
static int write_with_the_worksheet_writer(const char* dir) {
  static const unsigned char expected[] = {
      0x00, 0x00, 0x02, 0x00, 0x06, 0x04,                                     /* BOF */
      0x06, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, /* RANGE A1..B1 */
      0x0F, 0x00, 0x08, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x27, 0x41, 0x00, /* LABEL 'A */
      0x10, 0x00, 0x15, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x00,                   /* FORMULA B1 */
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,             /* 0, 6 bytes */
      0x01, 0xFF, 0x80, 0x00, 0x80, 0x03, /* +A1: a column left, in the low byte */
      0x01, 0x00, 0x00, 0x00, 0x1A};      /* EOF */
  char path[4096];
  unsigned char got[256];
  zrz_worksheet* sheet = NULL;
  zrz_error e;
  size_t n;
  FILE* f;

  /* Any int a C host passes has a message. */
  if (strcmp(zrz_error_message((zrz_error)-1), "unknown") != 0) return 1;
  snprintf(path, sizeof path, "%s/c_host_writer.wk1", dir);
  e = zrz_worksheet_open(path, NULL, &sheet);
  if (e == ZRZ_OK) e = zrz_worksheet_write_label(sheet, 0, 0, "A");
  /* A formula that does not compile writes nothing and says where. */
  if (e == ZRZ_OK && (zrz_worksheet_write_formula(sheet, 0, 1, "1+@FOO", 0.0, NULL) !=
                          ZRZ_ERROR_UNKNOWN_FUNCTION ||
                      zrz_worksheet_formula_error_position(sheet) != 2 ||
                      zrz_worksheet_formula_error_message(sheet)[0] == 0)) {
    fprintf(stderr, "worksheet writer: a bad formula was not reported\n");
    return 1;
  }
  /* The refusal is kept for close until the host has dealt with it. */
  if (e == ZRZ_OK && (zrz_worksheet_error(sheet) != ZRZ_ERROR_UNKNOWN_FUNCTION ||
                      zrz_worksheet_clear_error(sheet) != ZRZ_ERROR_UNKNOWN_FUNCTION ||
                      zrz_worksheet_error(sheet) != ZRZ_OK)) {
    fprintf(stderr, "worksheet writer: a bad formula was not kept for close\n");
    return 1;
  }
  if (e == ZRZ_OK) e = zrz_worksheet_write_formula(sheet, 0, 1, "=A1", 0.0, NULL);
  if (e != ZRZ_OK || zrz_worksheet_close(sheet) != ZRZ_OK) {
    fprintf(stderr, "worksheet writer: %s\n", zrz_error_message(e));
    return 1;
  }
  f = fopen(path, "rb");
  if (f == NULL) return 1;
  n = fread(got, 1, sizeof got, f);
  fclose(f);
  remove(path);
  if (n != sizeof expected || memcmp(got, expected, n) != 0) {
    fprintf(stderr, "the worksheet writer's worksheet differs (%zu bytes)\n", n);
    return 1;
  }
  return 0;
}

/* The table conversion: a header and one row of a number and a date. */
static int convert_a_table(const char* dir) {
  char in[4096], out[4096];
  zrz_table_options options;
  zrz_table_report report;
  zrz_error e;
  FILE* f;

  snprintf(in, sizeof in, "%s/c_host_table.csv", dir);
  snprintf(out, sizeof out, "%s/c_host_table.wk1", dir);
  f = fopen(in, "wb");
  if (f == NULL || fputs("Item,Price,Date\nTea,\"1,234.50\",2024-03-15\n", f) == EOF ||
      fclose(f) != 0)
    return 2;
  zrz_table_options_init(&options);
  zrz_table_report_init(&report);
  options.kind = ZRZ_TABLE_CSV;
  e = zrz_table_convert_file(in, out, &options, &report);
  remove(in);
  remove(out);
  if (e != ZRZ_OK || report.cells != 6 || report.header != 1 || report.worksheets != 1) {
    fprintf(stderr, "table: %s, %u cells\n", zrz_error_message(e), (unsigned)report.cells);
    return 1;
  }
  return 0;
}

struct memory {
  const unsigned char* bytes;
  size_t size, at;
};

static int64_t read_memory(void* user_data, void* buffer, size_t size) {
  struct memory* m = (struct memory*)user_data;
  size_t n = m->size - m->at < size ? m->size - m->at : size;
  memcpy(buffer, m->bytes + m->at, n);
  m->at += n;
  return (int64_t)n;
}

/* The reader: a label and a currency number written by the writer come back
 * as they were; a later generation is refused by its name. */
static int read_with_the_reader(const char* dir) {
  /* The BOF record of a WK3 file: version 0x1000 and 24 bytes more. */
  static const unsigned char wk3[30] = {0x00, 0x00, 0x1A, 0x00, 0x00, 0x10, 0x04, 0x00};
  const zrz_cell_format currency = {ZRZ_FORMAT_CURRENCY, 2};
  struct memory m = {wk3, sizeof wk3, 0};
  zrz_reader_options options;
  zrz_worksheet* sheet = NULL;
  zrz_reader* reader = NULL;
  const zrz_cell* cell = NULL;
  char path[4096];
  int cells = 0;
  zrz_error e;

  snprintf(path, sizeof path, "%s/c_host_reader.wk1", dir);
  e = zrz_worksheet_open(path, NULL, &sheet);
  if (e == ZRZ_OK) e = zrz_worksheet_write_label(sheet, 0, 0, "Tea");
  if (e == ZRZ_OK) e = zrz_worksheet_write_number(sheet, 0, 1, 1234.5, &currency);
  if (e != ZRZ_OK || zrz_worksheet_close(sheet) != ZRZ_OK) return 1;
  zrz_reader_options_init(&options);
  options.currency = "EUR ";
  e = zrz_reader_open(path, &options, &reader);
  while (e == ZRZ_OK && (e = zrz_reader_next(reader, &cell)) == ZRZ_OK && cell != NULL) {
    ++cells;
    if (cells == 1 && (cell->type != ZRZ_CELL_LABEL || strcmp(cell->text, "Tea") != 0)) return 1;
    if (cells == 2 && (cell->value_type != ZRZ_VALUE_NUMBER || cell->number != 1234.5 ||
                       strcmp(cell->display, "EUR 1,234.50") != 0 || strcmp(cell->name, "B1") != 0))
      return 1;
  }
  if (e != ZRZ_OK || cells != 2 || zrz_reader_facts(reader)->has_extent != 1) {
    fprintf(stderr, "reader: %s, %d cells\n", zrz_error_message(e), cells);
    return 1;
  }
  zrz_reader_close(reader);
  remove(path);
  e = zrz_reader_open_function(read_memory, &m, NULL, &reader);
  if (e != ZRZ_ERROR_UNSUPPORTED_FORMAT || strncmp(zrz_reader_format_name(reader), "WK3", 3) != 0)
    return 1;
  zrz_reader_close(reader);
  return 0;
}

int main(int argc, char** argv) {
  static const unsigned char expected[] = {0x00, 0x00, 0x02, 0x00, 0x06, 0x04, /* BOF */
                                           0x28, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x4C,
                                           0x00, 0x42, 0x00, 0x02, 0x00, /* MARGINS */
                                           0x02, 0x00, 0x0F, 0x00, 0x08, 0x00, 0xFF,
                                           0x00, 0x00, 0x00, 0x00, 0x27, 0x41, 0x00, /* LABEL 'A */
                                           0x01, 0x00, 0x00, 0x00, 0x1A};            /* EOF */
  const char* options[] = {"/DT", NULL};
  char in[4096], out[4096];
  unsigned char got[256];
  size_t n;
  FILE* f;
  int16_t code;

  if (argc != 2) {
    fputs("usage: c_host DIR\n", stderr);
    return 2;
  }
  snprintf(in, sizeof in, "%s/c_host_in.xnv", argv[1]);
  snprintf(out, sizeof out, "%s/c_host_out.wk1", argv[1]);
  f = fopen(in, "wb");
  if (f == NULL || fputc('A', f) == EOF || fclose(f) != 0) return 2;

  code = XNVTO(in, out, "1", options, progress);
  if (code != 0) {
    fprintf(stderr, "XNVTO returned %d\n", code);
    return 1;
  }
  f = fopen(out, "rb");
  if (f == NULL) return 1;
  n = fread(got, 1, sizeof got, f);
  fclose(f);
  if (n != sizeof expected || memcmp(got, expected, n) != 0) {
    fprintf(stderr, "worksheet differs (%zu bytes)\n", n);
    return 1;
  }
  if (reports != 51) {
    fprintf(stderr, "%d progress reports, 51 expected\n", reports);
    return 1;
  }
  if (WEP(0) != 1) return 1;
  remove(in);
  remove(out);
  if (write_with_the_worksheet_writer(argv[1]) != 0) return 1;
  if (read_with_the_reader(argv[1]) != 0) return 1;
  return convert_a_table(argv[1]);
}
