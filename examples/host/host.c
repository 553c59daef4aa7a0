/*
 * A small host of the ZRZ20T filter: lists the worksheet formats the filter
 * offers and converts one intermediate document, showing its progress.
 *
 *   host IN.xnv OUT.wk1
 */
#include <stdio.h>
#include <zrz20t.h>

static int16_t show_progress(int16_t percent) {
  fprintf(stderr, "\rconverting: %3d%%", percent);
  if (percent == 100) fputc('\n', stderr);
  return 0; /* -1 would stop the conversion */
}

int main(int argc, char** argv) {
  char text[80];
  const char* options[] = {"/DT", NULL}; /* keep the intermediate document */
  int16_t count;
  int16_t i;
  int16_t code;

  if (argc != 3) {
    fprintf(stderr, "usage: %s IN.xnv OUT.wk1\n", argv[0]);
    return 64;
  }
  count = XNVGETINFO(1, 0, NULL);
  for (i = 0; i < count; ++i) {
    if (XNVGETINFO(3, i, text) > 0) printf("format %d: %s\n", i, text);
  }
  code = XNVTO(argv[1], argv[2], "1", options, show_progress);
  if (code != 0 && code != 12) {
    fprintf(stderr, "%s: the conversion failed with result code %d\n", argv[1], code);
    return code;
  }
  printf("wrote %s%s\n", argv[2], code == 12 ? " (with warnings)" : "");
  return 0;
}
