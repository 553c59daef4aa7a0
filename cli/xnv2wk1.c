/*
 * xnv2wk1: converts an XNV intermediate document into a Lotus 1-2-3 WK1
 * worksheet through the library's public interface, like any host.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "zrz20t.h"

enum {
  EXIT_USAGE = 64, /* the command line is wrong */
  MAX_OPTIONS = 25
};

static void usage(FILE* to) {
  fputs(
      "usage: xnv2wk1 [--format TEXT] [--option OPT]... [--delete-input] IN OUT\n"
      "\n"
      "Converts the XNV intermediate document IN into the Lotus 1-2-3 worksheet OUT.\n"
      "\n"
      "  --format TEXT   target format: a format description or a version code\n"
      "                  (0: Lotus 1-2-3 version 1A, 1: version 2.x,\n"
      "                  2: version 2.x without extra parsing); default 0\n"
      "  --option OPT    pass an option string to the converter (repeatable)\n"
      "  --delete-input  delete IN after the conversion (kept by default)\n"
      "  --help          show this text\n"
      "\n"
      "Exit status: 0 written; 12 written with warnings; 2 IN could not be read;\n"
      "3 a file could not be opened; 4 OUT could not be written; 8 out of memory;\n"
      "10 the disk is full; 13 stopped; 64 wrong command line.\n",
      to);
}

static const char* describe(int code) {
  switch (code) {
    case 2:
      return "reading the intermediate document failed";
    case 3:
      return "a file could not be opened (the input is missing or the output cannot be created)";
    case 4:
      return "writing the worksheet failed";
    case 8:
      return "not enough memory";
    case 10:
      return "the worksheet could not be written: the disk is full";
    case 12:
      return "worksheet written, with warnings: the document held bytes or tokens that were passed "
             "over";
    case 13:
      return "the conversion was stopped";
    case -1:
      return "the library is busy with another conversion";
    default:
      return "the conversion failed";
  }
}

static int same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (strcmp(a, b) == 0) return 1;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int main(int argc, char** argv) {
  const char* format = NULL;
  const char* options[MAX_OPTIONS + 2];
  int option_count = 0;
  int delete_input = 0;
  const char* paths[2];
  int path_count = 0;
  int i;
  int16_t code;

  for (i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      usage(stdout);
      return 0;
    } else if (strcmp(arg, "--format") == 0 && i + 1 < argc) {
      format = argv[++i];
    } else if (strcmp(arg, "--option") == 0 && i + 1 < argc) {
      if (option_count >= MAX_OPTIONS - 1) {
        fprintf(stderr, "xnv2wk1: at most %d options may be given\n", MAX_OPTIONS - 1);
        return EXIT_USAGE;
      }
      options[option_count++] = argv[++i];
    } else if (strcmp(arg, "--delete-input") == 0) {
      delete_input = 1;
    } else if (arg[0] == '-' && arg[1] == '-' && arg[2] != '\0') {
      fprintf(stderr, "xnv2wk1: unknown or incomplete option '%s'\n", arg);
      usage(stderr);
      return EXIT_USAGE;
    } else if (path_count < 2) {
      paths[path_count++] = arg;
    } else {
      fprintf(stderr, "xnv2wk1: too many file names ('%s')\n", arg);
      usage(stderr);
      return EXIT_USAGE;
    }
  }
  if (path_count != 2) {
    usage(stderr);
    return EXIT_USAGE;
  }
  if (paths[0][0] == '\0' || paths[1][0] == '\0') {
    fputs("xnv2wk1: file names must not be empty\n", stderr);
    return EXIT_USAGE;
  }
  if (same_file(paths[0], paths[1])) {
    fprintf(stderr, "xnv2wk1: '%s': input and output are the same file\n", paths[0]);
    return EXIT_USAGE;
  }
  /* Deleting what a person asked to convert would be a surprise. */
  if (!delete_input) options[option_count++] = "/DT";
  options[option_count] = NULL;

  code = XNVTO(paths[0], paths[1], format, options, NULL);
  if (code == 0) return 0;
  if (code == 12) {
    fprintf(stderr, "xnv2wk1: warning: %s: %s\n", paths[1], describe(code));
    return 12;
  }
  fprintf(stderr, "xnv2wk1: %s -> %s: %s (code %d)\n", paths[0], paths[1], describe(code), code);
  return code > 0 ? code : 1;
}
