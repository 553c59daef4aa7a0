/*
 * Writes a Lotus 1-2-3 worksheet's cells to standard output as CSV, TSV or
 * JSON Lines with the reader's exports (zrz20t/reader.h), as `xnv2wk1 dump
 * --csv` does.
 *
 *   export_worksheet csv|tsv|json FILE.wk1
 */
#include <stdio.h>
#include <string.h>
#include <zrz20t/reader.h>

static int32_t to_stdout(void* user_data, const void* bytes, size_t size) {
  (void)user_data;
  return fwrite(bytes, 1, size, stdout) == size ? 0 : 1;
}

int main(int argc, char** argv) {
  zrz_export_options options;
  zrz_reader* reader = NULL;
  zrz_error e;

  if (argc != 3) {
    fprintf(stderr, "usage: %s csv|tsv|json FILE.wk1\n", argv[0]);
    return 64;
  }
  zrz_export_options_init(&options);
  options.view = strcmp(argv[1], "json") == 0  ? ZRZ_EXPORT_JSON_LINES
                 : strcmp(argv[1], "tsv") == 0 ? ZRZ_EXPORT_TSV
                                               : ZRZ_EXPORT_CSV;
  e = zrz_reader_open(argv[2], NULL, &reader);
  if (e == ZRZ_OK) e = zrz_reader_export(reader, &options, to_stdout, NULL);
  if (e != ZRZ_OK) {
    fprintf(stderr, "export_worksheet: %s: %s\n", argv[2],
            reader != NULL && zrz_reader_message(reader)[0] != '\0' ? zrz_reader_message(reader)
                                                                    : zrz_error_message(e));
  }
  zrz_reader_close(reader);
  return e == ZRZ_OK ? 0 : 1;
}
