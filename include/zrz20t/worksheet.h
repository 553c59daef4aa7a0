/*
 * zrz20t/worksheet.h - the worksheet writer: writes a Lotus 1-2-3 worksheet
 * (WK1) cell by cell, streaming, in constant memory.
 *
 * Rows are written from the top down (a row may be repeated, never gone
 * back to); within a row, cells may come in any order. With the option
 * ZRZ_ORDER_ANY cells may come in any order at all, held in bounded memory
 * and sorted at close. Column widths are
 * set before the first cell with zrz_worksheet_set_column_width(), at any
 * time with zrz_worksheet_set_column_widths(). The writer keeps only its
 * output buffer, never the cells, so that worksheets of any size take the
 * same memory.
 */
#ifndef ZRZ20T_WORKSHEET_H
#define ZRZ20T_WORKSHEET_H

#include <stddef.h>
#include <stdint.h>

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Rows of a worksheet: 0 to ZRZ_MAX_ROWS - 1 (a row number is 16 bits). */
#define ZRZ_MAX_ROWS 65536
/** Columns of a worksheet: 0 (A) to ZRZ_MAX_COLUMNS - 1 (IV). */
#define ZRZ_MAX_COLUMNS 256
/** The widest column, in characters, for Lotus 1-2-3 2.x. */
#define ZRZ_MAX_COLUMN_WIDTH 240
/** The widest column, in characters, for Lotus 1-2-3 version 1A. */
#define ZRZ_MAX_COLUMN_WIDTH_1A 72
/** The longest label text in bytes, the label prefix not counted: the most
 *  that the 16-bit length of a label record holds. */
#define ZRZ_MAX_LABEL_LENGTH 65528
/** The output buffer's size when the options give none, in bytes. */
#define ZRZ_DEFAULT_BUFFER_SIZE (1024u * 1024u)
/** The smallest output buffer; smaller sizes are raised to it. */
#define ZRZ_MIN_BUFFER_SIZE 64u
/** The memory for cells held in any order (ZRZ_ORDER_ANY) when the options
 *  give none, in bytes. */
#define ZRZ_DEFAULT_SORT_MEMORY (16u * 1024u * 1024u)
/** The least memory for held cells; smaller sizes are raised to it. */
#define ZRZ_MIN_SORT_MEMORY (64u * 1024u)

/** The order a worksheet's cells may come in. */
typedef enum zrz_cell_order {
  /** Rows from the top down (a row may be repeated, never gone back to),
   *  the cells of a row in any order: each cell goes out as it comes, in
   *  constant memory (the output buffer). */
  ZRZ_ORDER_ROWS = 0,
  /** Any order. Each cell's record is held until close, which writes them
   *  in row and column order (a cell written twice in the order of its
   *  writes): byte for byte the worksheet that writing the same cells in
   *  that order with ZRZ_ORDER_ROWS gives, column widths set at any time
   *  before close standing before the cells. Peak memory: the output
   *  buffer, sort_memory for the held records (about 20 bytes a number,
   *  30 plus its text a label, with 24 bytes of bookkeeping each) and, once
   *  that is full, a sorted run of them in a temporary file (tmpfile())
   *  each time, read back at close through a stdio buffer (BUFSIZ) and one
   *  record per run. */
  ZRZ_ORDER_ANY = 1
} zrz_cell_order;

/** An open worksheet; made by zrz_worksheet_open() or
 *  zrz_worksheet_open_writer(), ended by zrz_worksheet_close(). */
typedef struct zrz_worksheet zrz_worksheet;

/** The Lotus 1-2-3 version the worksheet is meant for; it decides the
 *  widest column. The file's records are the same for both. */
typedef enum zrz_target {
  /** Lotus 1-2-3 2.x: columns up to ZRZ_MAX_COLUMN_WIDTH. */
  ZRZ_TARGET_2X = 0,
  /** Lotus 1-2-3 version 1A: columns up to ZRZ_MAX_COLUMN_WIDTH_1A. */
  ZRZ_TARGET_1A = 1
} zrz_target;

/** The code page of the worksheet's label bytes. */
typedef enum zrz_charset {
  /** The letters that libwps (code page 437), Gnumeric (850) and
   *  LibreOffice (437) all show alike: the accented letters of Western
   *  Europe, ß µ ± ° and the box lines. Any other character becomes '?'. */
  ZRZ_CHARSET_COMMON = 0,
  ZRZ_CHARSET_CP437 = 1, /**< code page 437 whole */
  ZRZ_CHARSET_CP850 = 2, /**< code page 850 whole */
  ZRZ_CHARSET_LATIN1 = 3 /**< ISO 8859-1 bytes, as Lotus 1-2-3 2.x keeps them */
} zrz_charset;

/** Options of a worksheet, set up by zrz_worksheet_options_init(); a NULL
 *  pointer means the defaults. The writer copies what it needs. */
typedef struct zrz_worksheet_options {
  /** sizeof(zrz_worksheet_options) as the host knows it (see common.h). */
  uint32_t size;
  /** A zrz_target; 0 is ZRZ_TARGET_2X. */
  int32_t target;
  /** The output buffer in bytes: 0 is ZRZ_DEFAULT_BUFFER_SIZE; a size below
   *  ZRZ_MIN_BUFFER_SIZE is raised to it. Bytes reach the file or the write
   *  function a full buffer at a time. */
  uint32_t buffer_size;
  /** The code page of the labels zrz_worksheet_write_utf8_label() writes,
   *  a zrz_charset; 0 is ZRZ_CHARSET_COMMON. Another value is refused
   *  with ZRZ_ERROR_BAD_OPTION. (Since 0.3.0.) */
  int32_t charset;
  /** A zrz_cell_order; 0 is ZRZ_ORDER_ROWS. (Since 0.3.0.) */
  int32_t cell_order;
  /** With ZRZ_ORDER_ANY: the memory for held cells in bytes, 0 for
   *  ZRZ_DEFAULT_SORT_MEMORY; less than ZRZ_MIN_SORT_MEMORY is raised to
   *  it. (Since 0.3.0.) */
  uint32_t sort_memory;
} zrz_worksheet_options;

/** Sets every option to its default and `size` to the host's size. */
static inline void zrz_worksheet_options_init(zrz_worksheet_options* options) {
  memset(options, 0, sizeof *options);
  options->size = (uint32_t)sizeof *options;
}

/* zrz_write_function, the host's sink for the worksheet's bytes, is in
 * common.h; the writer hands it at most the buffer size at a time. */

/**
 * @brief Moves a host's sink to a byte offset counted from the first byte
 *        the writer wrote, so that the next write lands there.
 *
 * @return 0 on success; any other value is reported as
 *         ZRZ_ERROR_WRITE_FAILED.
 */
typedef int32_t (*zrz_seek_function)(void* user_data, uint64_t offset);

/**
 * @brief Opens a worksheet for the file at path, which it takes only once
 *        the worksheet is whole.
 *
 * The worksheet is written to a temporary file beside path
 * (.NAME.zrz20t-XXXXXX, NAME the file name of path, extension included);
 * zrz_worksheet_close() syncs it to the disk and renames it over path when
 * every write succeeded. A host that ends before
 * (even by SIGKILL), a failed worksheet and one that a table abandons leave
 * the file that was at path as it was. Through a symbolic link the file it
 * names is replaced. A device or named pipe given as path is written as it
 * is and never removed (the extent record then stands before EOF).
 *
 * @param path    The file to write; must not be NULL.
 * @param options NULL for the defaults.
 * @param sheet   Receives the worksheet, or NULL when the call fails; must
 *                not be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_BAD_FORMAT (an unknown
 *         target), ZRZ_ERROR_OPTIONS_NOT_SET, ZRZ_ERROR_BAD_OPTION,
 *         ZRZ_ERROR_CANNOT_CREATE (no temporary file can be made beside
 *         path, path is a folder, or a file the caller may not write;
 *         zrz_system_message() and zrz_system_error() say why),
 *         ZRZ_ERROR_NO_MEMORY.
 *
 * The caller owns the worksheet until zrz_worksheet_close(), which must be
 * called once for every worksheet opened.
 *
 * @code
 * zrz_worksheet* sheet;
 * if (zrz_worksheet_open("prices.wk1", NULL, &sheet) != ZRZ_OK) return 1;
 * zrz_worksheet_write_label(sheet, 0, 0, "Tea");
 * zrz_worksheet_write_number(sheet, 0, 1, 3.5, NULL);
 * return zrz_worksheet_close(sheet) == ZRZ_OK ? 0 : 1;
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_open(const char* path, const zrz_worksheet_options* options,
                                     zrz_worksheet** sheet);

/**
 * @brief Opens a worksheet whose bytes go to a host's write function.
 *
 * @param write     Takes the bytes in file order; must not be NULL.
 * @param seek      NULL when the sink cannot seek. With it, the writer
 *                  writes the worksheet's extent (the RANGE record) after
 *                  the first record, as Lotus 1-2-3 does: once the end of
 *                  the file has been written, close seeks back to offset 6
 *                  and writes the 12 bytes of that record there, unless the
 *                  whole worksheet fit in the buffer. Without it, the RANGE
 *                  record comes just before the end-of-file record, which
 *                  the readers tested (libwps, Gnumeric, LibreOffice,
 *                  SheetJS) read as well.
 * @param user_data Handed to write and seek as it is; may be NULL.
 * @param options   NULL for the defaults.
 * @param sheet     Receives the worksheet, or NULL when the call fails; must
 *                  not be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_BAD_FORMAT,
 *         ZRZ_ERROR_OPTIONS_NOT_SET, ZRZ_ERROR_BAD_OPTION,
 *         ZRZ_ERROR_NO_MEMORY.
 *
 * The functions are called from within the writer's calls only, the last
 * time from zrz_worksheet_close().
 *
 * @code
 * static int32_t to_file(void* f, const void* bytes, size_t size) {
 *   return fwrite(bytes, 1, size, (FILE*)f) == size ? 0 : -1;
 * }
 *
 * zrz_worksheet* sheet;
 * FILE* f = fopen("prices.wk1", "wb");
 * if (f == NULL || zrz_worksheet_open_writer(to_file, NULL, f, NULL, &sheet) != ZRZ_OK) return 1;
 * zrz_worksheet_write_label(sheet, 0, 0, "Tea");
 * if (zrz_worksheet_close(sheet) != ZRZ_OK) return 1;
 * return fclose(f) == 0 ? 0 : 1;
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_open_writer(zrz_write_function write, zrz_seek_function seek,
                                            void* user_data, const zrz_worksheet_options* options,
                                            zrz_worksheet** sheet);

/** The type of a number format, as bits 4 to 6 of the Lotus format byte. */
typedef enum zrz_format_type {
  ZRZ_FORMAT_FIXED = 0,      /**< decimals places: 1234.50 */
  ZRZ_FORMAT_SCIENTIFIC = 1, /**< 1.23E+03 */
  ZRZ_FORMAT_CURRENCY = 2,   /**< $1,234.50, negatives in parentheses */
  ZRZ_FORMAT_PERCENT = 3,    /**< 12.5% for 0.125 */
  ZRZ_FORMAT_COMMA = 4,      /**< 1,234.50, negatives in parentheses */
  ZRZ_FORMAT_SPECIAL = 7     /**< decimals holds a zrz_special_format */
} zrz_format_type;

/** The formats of type ZRZ_FORMAT_SPECIAL, as bits 0 to 3 of the byte. */
typedef enum zrz_special_format {
  ZRZ_SPECIAL_BAR = 0,           /**< +/- bar */
  ZRZ_SPECIAL_GENERAL = 1,       /**< as many digits as fit */
  ZRZ_SPECIAL_DATE_DMY = 2,      /**< 15-Mar-24 */
  ZRZ_SPECIAL_DATE_DM = 3,       /**< 15-Mar */
  ZRZ_SPECIAL_DATE_MY = 4,       /**< Mar-24 */
  ZRZ_SPECIAL_TEXT = 5,          /**< the formula's text */
  ZRZ_SPECIAL_HIDDEN = 6,        /**< nothing shown */
  ZRZ_SPECIAL_TIME_HMS_AMPM = 7, /**< 01:30:00 PM */
  ZRZ_SPECIAL_TIME_HM_AMPM = 8,  /**< 01:30 PM */
  ZRZ_SPECIAL_DATE_MDY = 9,      /**< 03/15/24 */
  ZRZ_SPECIAL_DATE_MD = 10,      /**< 03/15 */
  ZRZ_SPECIAL_TIME_HMS = 11,     /**< 13:30:00 */
  ZRZ_SPECIAL_TIME_HM = 12,      /**< 13:30 */
  ZRZ_SPECIAL_DEFAULT = 15       /**< the worksheet's default format */
} zrz_special_format;

/** A cell's number format. A NULL format pointer means the worksheet's
 *  default format (dates: ZRZ_SPECIAL_DATE_DMY); a zeroed struct is fixed
 *  with 0 decimals. Every cell is written protected, as Lotus 1-2-3 writes
 *  its cells. */
typedef struct zrz_cell_format {
  /** A zrz_format_type. */
  int32_t type;
  /** Decimal places, 0 to 15; for ZRZ_FORMAT_SPECIAL a zrz_special_format. */
  int32_t decimals;
} zrz_cell_format;

/** How a label stands in its cell; the label prefix character Lotus 1-2-3
 *  keeps in front of the text. */
typedef enum zrz_align {
  ZRZ_ALIGN_LEFT = 0,  /**< prefix ' */
  ZRZ_ALIGN_RIGHT = 1, /**< prefix " */
  ZRZ_ALIGN_CENTER = 2 /**< prefix ^ */
} zrz_align;

/** A date with its time of day, for zrz_worksheet_write_date(). */
typedef struct zrz_datetime {
  int32_t year;   /**< 1900 to 2099 */
  int32_t month;  /**< 1 to 12 */
  int32_t day;    /**< 1 to the month's last day; 29 February 1900 counts */
  int32_t hour;   /**< 0 to 23 */
  int32_t minute; /**< 0 to 59 */
  double second;  /**< 0 up to (not including) 60 */
} zrz_datetime;

/**
 * @brief Writes a number cell.
 *
 * @param sheet  An open worksheet; must not be NULL.
 * @param row    0 to ZRZ_MAX_ROWS - 1, not above the last row written
 *               (any row with ZRZ_ORDER_ANY).
 * @param column 0 to ZRZ_MAX_COLUMNS - 1.
 * @param value  Any finite double; all eight bytes are stored.
 * @param format NULL for the default format.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_CELL_OUT_OF_RANGE,
 *         ZRZ_ERROR_ROW_ORDER, ZRZ_ERROR_NOT_FINITE, ZRZ_ERROR_BAD_FORMAT
 *         (nothing written for any of these); ZRZ_ERROR_WRITE_FAILED,
 *         ZRZ_ERROR_DISK_FULL (from an earlier call as well).
 *
 * @code
 * zrz_cell_format money = {ZRZ_FORMAT_CURRENCY, 2};
 * zrz_worksheet_write_number(sheet, 3, 1, 1234.5, &money);
 * @endcode
 * @note Every error is kept: the worksheet's first one is what
 *       zrz_worksheet_close() returns (see there), so that no cell is lost
 *       without a word. A call refused for its arguments writes nothing
 *       and the worksheet goes on; after a write has failed, every call
 *       returns that error (also one whose arguments are wrong as well)
 *       and writes nothing. zrz_worksheet_message() says what the last
 *       failed call was about.
 */
ZRZ_API zrz_error zrz_worksheet_write_number(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                             double value, const zrz_cell_format* format);

/**
 * @brief Writes a left-aligned label cell.
 *
 * @param text The label's bytes up to its NUL, stored as they are: the
 *             caller chooses the code page. Must not be NULL. An empty text
 *             writes nothing and returns ZRZ_OK. Borrowed for the call.
 * @return As zrz_worksheet_write_number(), with ZRZ_ERROR_LABEL_TOO_LONG
 *         for a text of more than ZRZ_MAX_LABEL_LENGTH bytes instead of the
 *         number's errors.
 *
 * @code
 * zrz_worksheet_write_label(sheet, 0, 0, "Caf\x82");  // code page 437
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_write_label(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                            const char* text);

/**
 * @brief Writes a label given as UTF-8, in the code page the options chose
 *        (zrz_worksheet_options.charset): each character becomes its byte
 *        there; one the page does not hold, a control character and a byte
 *        that is no UTF-8 become '?' and are counted
 *        (zrz_worksheet_replaced()); a tab or a line end becomes a space.
 *
 * @param text  UTF-8 up to its NUL; must not be NULL. Borrowed for the call.
 * @param align A zrz_align.
 * @return As zrz_worksheet_write_label_aligned(); ZRZ_ERROR_LABEL_TOO_LONG
 *         for more than ZRZ_MAX_LABEL_LENGTH characters.
 *
 * @code
 * zrz_worksheet_write_utf8_label(sheet, 0, 0, "Caf\xC3\xA9 \xE2\x82\xAC", ZRZ_ALIGN_LEFT);
 * // "Café €": é is 0x82 in the common letters, € is in none: "Caf\x82 ?"
 * printf("%llu replaced\n", (unsigned long long)zrz_worksheet_replaced(sheet));  // 1
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_write_utf8_label(zrz_worksheet* sheet, uint32_t row,
                                                 uint16_t column, const char* text,
                                                 int32_t align);

/** @brief The characters zrz_worksheet_write_utf8_label() has written as
 *         '?' on this worksheet so far; 0 for NULL. */
ZRZ_API uint64_t zrz_worksheet_replaced(const zrz_worksheet* sheet);

/**
 * @brief A text in UTF-8 as the label bytes of a code page, as
 *        zrz_worksheet_write_utf8_label() writes them, for a host that
 *        writes them itself (as zrz_worksheet_write_label() takes them).
 *
 * @param text     length bytes of UTF-8; may be NULL when length is 0.
 * @param charset  A zrz_charset.
 * @param out      Receives the bytes and a NUL, as far as size allows (the
 *                 bytes are never more than length); may be NULL when size
 *                 is 0.
 * @param written  Receives the number of label bytes, the NUL not counted;
 *                 may be NULL.
 * @param replaced Receives the number of characters written as '?'; may be
 *                 NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT; ZRZ_ERROR_BAD_OPTION for an
 *         unknown charset.
 *
 * @code
 * char label[64];
 * size_t n;
 * uint64_t lost;
 * zrz_label_from_utf8("\xC3\x9F\xE2\x82\xAC", 5, ZRZ_CHARSET_CP850, label, sizeof label, &n, &lost);
 * // "\xE1?": n 2, lost 1 (no euro sign in code page 850)
 * @endcode
 */
ZRZ_API zrz_error zrz_label_from_utf8(const char* text, size_t length, int32_t charset, char* out,
                                      size_t size, size_t* written, uint64_t* replaced);

/**
 * @brief Writes a label cell with the given alignment.
 *
 * @param align A zrz_align; another value gives ZRZ_ERROR_BAD_FORMAT.
 * @return As zrz_worksheet_write_label().
 *
 * @code
 * zrz_worksheet_write_label_aligned(sheet, 0, 1, "Total", ZRZ_ALIGN_RIGHT);
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_write_label_aligned(zrz_worksheet* sheet, uint32_t row,
                                                    uint16_t column, const char* text,
                                                    int32_t align);

/**
 * @brief Writes a date (with its time of day) as a number cell holding the
 *        Lotus 1-2-3 date serial: 1 is 1 January 1900, 60 is the 29
 *        February 1900 that Lotus 1-2-3 counts, 73050 is 31 December 2099;
 *        the time is the fraction of the day.
 *
 * @param date   Must not be NULL.
 * @param format NULL for ZRZ_SPECIAL_DATE_DMY; any valid format otherwise,
 *               such as {ZRZ_FORMAT_SPECIAL, ZRZ_SPECIAL_TIME_HM}.
 * @return As zrz_worksheet_write_number(), with ZRZ_ERROR_BAD_DATE for a
 *         date that does not exist or lies outside 1900-01-01 to
 *         2099-12-31, or a time outside the day.
 *
 * @code
 * zrz_datetime d = {2024, 3, 15, 13, 30, 0.0};
 * zrz_worksheet_write_date(sheet, 1, 0, &d, NULL);
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_write_date(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                           const zrz_datetime* date, const zrz_cell_format* format);

/**
 * @brief Writes a formula cell: the formula, which readers recalculate, and
 *        the value they show until they do.
 *
 * @param formula The formula's text, NUL-terminated, borrowed for the call;
 *                must not be NULL. Lotus notation, as Lotus 1-2-3 takes it:
 *                "@SUM(A1..A3)", "+A1*2", "(B2-C2)/2", "A1=2#AND#A2=3",
 *                "$A$1" (absolute), every "@" function of release 2. Or, when
 *                it starts with =, the common notation of today's
 *                spreadsheets: "=SUM(A1:A3)", "=AVERAGE(A1:A3)",
 *                "=IF(A1<>2,5,6)", compiled to the same formula where Lotus
 *                1-2-3 has the function; a function it lacks is an error.
 *                References without $ are relative to the formula's cell.
 *                docs/library/formulas.md lists the functions.
 * @param value   The cached result, any finite double; 0 is fine for
 *                readers that recalculate on loading (LibreOffice does;
 *                Gnumeric with ssconvert --recalc).
 * @param format  NULL for the default format.
 * @return As zrz_worksheet_write_number(), and for a formula that does not
 *         compile: ZRZ_ERROR_FORMULA_SYNTAX, ZRZ_ERROR_UNKNOWN_FUNCTION,
 *         ZRZ_ERROR_ARGUMENT_COUNT (also a list function of more than 127
 *         arguments), ZRZ_ERROR_BAD_REFERENCE (a cell outside the
 *         worksheet, or farther than a reference reaches: absolute rows up
 *         to 16384, relative ones 4096 rows up or 4095 down, 128 columns
 *         left or 127 right), ZRZ_ERROR_FORMULA_TOO_LONG (more than 65520
 *         bytes of code, nested more than 98 deep, or more than 8000
 *         parts). The limits are what LibreOffice reads.
 *
 * @code
 * zrz_worksheet_write_number(sheet, 0, 0, 2.5, NULL);
 * zrz_worksheet_write_number(sheet, 1, 0, 4.0, NULL);
 * zrz_worksheet_write_formula(sheet, 2, 0, "@SUM(A1..A2)", 0.0, NULL);
 * zrz_worksheet_write_formula(sheet, 2, 1, "=AVERAGE(A1:A2)", 0.0, NULL);
 * @endcode
 * @note A formula that does not compile writes nothing and, unlike a
 *       failed write, leaves the worksheet as it was: the next call goes
 *       on. zrz_worksheet_formula_error_position() and
 *       zrz_worksheet_formula_error_message() tell where and why. As every
 *       refused call, it makes zrz_worksheet_close() fail unless the host
 *       deals with it and says so with zrz_worksheet_clear_error() (it
 *       writes the text as a label instead, say).
 */
ZRZ_API zrz_error zrz_worksheet_write_formula(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                              const char* formula, double value,
                                              const zrz_cell_format* format);

/**
 * @brief Writes a string formula (one whose result is a text, such as
 *        +"net "&A1) with the text readers show until they recalculate.
 *
 * The FORMULA record keeps minus infinity where a number formula keeps its
 * value, as Lotus 1-2-3 does, and a STRING record with the text follows it.
 * Gnumeric and LibreOffice show the text; a reader that does not
 * recalculate shows it as well, where zrz_worksheet_write_formula() leaves
 * it to show 0.
 *
 * @param formula As for zrz_worksheet_write_formula(); must not be NULL.
 * @param text    The cached result, its bytes up to its NUL stored as they
 *                are (the caller chooses the code page, as for labels);
 *                must not be NULL; at most ZRZ_MAX_LABEL_LENGTH bytes, else
 *                ZRZ_ERROR_LABEL_TOO_LONG.
 * @param format  NULL for the default format.
 * @return As zrz_worksheet_write_formula().
 *
 * @code
 * zrz_worksheet_write_label(sheet, 0, 0, "sales");
 * zrz_worksheet_write_string_formula(sheet, 0, 1, "+\"net \"&A1", "net sales", NULL);
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_write_string_formula(zrz_worksheet* sheet, uint32_t row,
                                                     uint16_t column, const char* formula,
                                                     const char* text,
                                                     const zrz_cell_format* format);

/**
 * @brief Writes a blank cell with a format: no value, but the format a value
 *        typed there later takes (a BLANK record).
 *
 * @param format NULL for the default format.
 * @return As zrz_worksheet_write_number(), without ZRZ_ERROR_NOT_FINITE.
 *
 * @code
 * zrz_cell_format money = {ZRZ_FORMAT_CURRENCY, 2};
 * zrz_worksheet_write_blank(sheet, 4, 1, &money);
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_write_blank(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                            const zrz_cell_format* format);

/**
 * @brief The Lotus 1-2-3 date serial of a date and its time of day, as
 *        zrz_worksheet_write_date() writes it: for a number cell, or a
 *        formula's cached value.
 *
 * @param date   1900-01-01 to 2099-12-31; must not be NULL.
 * @param serial Receives the serial (1 is 1 January 1900, 60 the 29
 *               February 1900 Lotus counts); must not be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT; ZRZ_ERROR_BAD_DATE (serial not
 *         written).
 *
 * @code
 * zrz_datetime noon = {2024, 3, 15, 12, 0, 0.0};
 * double serial;
 * if (zrz_lotus_date_serial(&noon, &serial) == ZRZ_OK)  // 45366.5
 *   zrz_worksheet_write_number(sheet, 0, 0, serial, NULL);
 * @endcode
 */
ZRZ_API zrz_error zrz_lotus_date_serial(const zrz_datetime* date, double* serial);

/**
 * @brief The Lotus 1-2-3 date serial of a Unix time: seconds since
 *        1970-01-01 00:00 UTC (a time_t, or with a fraction), read as UTC.
 *
 * @param serial Receives the serial (25569 for 0); must not be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT; ZRZ_ERROR_BAD_DATE for a time
 *         before 1900-01-01 or from 2100-01-01 on, or not finite.
 *
 * @code
 * double serial;
 * if (zrz_lotus_serial_from_unix(1710505800.0, &serial) == ZRZ_OK) {  // 2024-03-15 12:30
 *   zrz_cell_format when = {ZRZ_FORMAT_SPECIAL, ZRZ_SPECIAL_TIME_HM};
 *   zrz_worksheet_write_number(sheet, 0, 1, serial, &when);
 * }
 * @endcode
 */
ZRZ_API zrz_error zrz_lotus_serial_from_unix(double seconds, double* serial);

/**
 * @brief The A1-style name of a cell: "B3" for row 2, column 1 (both from
 *        0), "IV65536" for the last cell.
 *
 * @param out  Receives the name and its NUL, when size allows (16 bytes
 *             always do); may be NULL when size is 0.
 * @return The name's length without its NUL (as snprintf counts it).
 *
 * @code
 * char name[16];
 * zrz_cell_name(2, 1, name, sizeof name);  // "B3"
 * @endcode
 */
ZRZ_API size_t zrz_cell_name(uint32_t row, uint16_t column, char* out, size_t size);

/**
 * @brief The row and column (from 0) of an A1-style cell name: "B3", "b3",
 *        "$B$3" give row 2, column 1.
 *
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT; ZRZ_ERROR_CELL_OUT_OF_RANGE for a
 *         text that names no cell of A1 to IV65536 (row and column then
 *         untouched).
 *
 * @code
 * uint32_t row;
 * uint16_t column;
 * if (zrz_cell_from_name("C7", &row, &column) == ZRZ_OK)
 *   zrz_worksheet_write_label(sheet, row, column, "C7");
 * @endcode
 */
ZRZ_API zrz_error zrz_cell_from_name(const char* name, uint32_t* row, uint16_t* column);

/**
 * @brief Where the formula of the last zrz_worksheet_write_formula() call
 *        on this worksheet went wrong.
 *
 * @param sheet A worksheet; NULL gives -1.
 * @return The offset (from 0, in bytes) in the formula's text of the first
 *         byte of the fault, such as 4 for the @ of "1+2*@FOO(3)"; -1 when
 *         that call did not fail for its formula's text (or there was none).
 *
 * @code
 * if (zrz_worksheet_write_formula(sheet, 0, 0, text, 0.0, NULL) != ZRZ_OK &&
 *     zrz_worksheet_formula_error_position(sheet) >= 0)
 *   fprintf(stderr, "%s\n", zrz_worksheet_formula_error_message(sheet));
 * @endcode
 */
ZRZ_API int32_t zrz_worksheet_formula_error_position(const zrz_worksheet* sheet);

/**
 * @brief What was wrong with the formula of the last
 *        zrz_worksheet_write_formula() call, in English, its position
 *        included: "@FOO is no function of Lotus 1-2-3 release 2, at offset
 *        4".
 *
 * @param sheet A worksheet; NULL gives "".
 * @return A NUL-terminated text owned by the worksheet, valid until the
 *         next zrz_worksheet_write_formula() or zrz_worksheet_close() on
 *         it; "" when the last call did not fail for its formula's text.
 */
ZRZ_API const char* zrz_worksheet_formula_error_message(const zrz_worksheet* sheet);

/**
 * @brief Sets the width of one column, in characters.
 *
 * @param column 0 to ZRZ_MAX_COLUMNS - 1.
 * @param width  1 to ZRZ_MAX_COLUMN_WIDTH (ZRZ_MAX_COLUMN_WIDTH_1A for
 *               ZRZ_TARGET_1A).
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_CELL_OUT_OF_RANGE,
 *         ZRZ_ERROR_BAD_WIDTH; ZRZ_ERROR_WIDTH_AFTER_CELLS once a cell has
 *         been written (the widths stand before the cells in the file;
 *         with ZRZ_ORDER_ANY no cell is written before close, and
 *         zrz_worksheet_set_column_widths() takes widths at any time).
 *
 * Setting a column again before the first cell replaces its width.
 *
 * @code
 * zrz_worksheet_set_column_width(sheet, 0, 20);
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_set_column_width(zrz_worksheet* sheet, uint16_t column,
                                                 uint16_t width);

/**
 * @brief Sets the width of the columns first to last, in characters, at any
 *        time before zrz_worksheet_close().
 *
 * Widths set before the first cell stand before the cells, as
 * zrz_worksheet_set_column_width() puts them; those set later are written
 * at close, after the cells, where LibreOffice reads them as well (Gnumeric
 * reads no column width of a WK1 file). A later width of a column replaces
 * an earlier one.
 *
 * @param first  0 to ZRZ_MAX_COLUMNS - 1.
 * @param last   first to ZRZ_MAX_COLUMNS - 1.
 * @param width  1 to ZRZ_MAX_COLUMN_WIDTH (ZRZ_MAX_COLUMN_WIDTH_1A for
 *               ZRZ_TARGET_1A).
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_CELL_OUT_OF_RANGE
 *         (also for last before first), ZRZ_ERROR_BAD_WIDTH; a failed
 *         write's error.
 *
 * @code
 * zrz_worksheet_write_label(sheet, 0, 0, "A long heading");
 * zrz_worksheet_set_column_widths(sheet, 0, 2, 16);  // A to C
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_set_column_widths(zrz_worksheet* sheet, uint16_t first,
                                                  uint16_t last, uint16_t width);

/**
 * @brief Ends the worksheet: writes what is left and the end of the file,
 *        closes the file and frees the worksheet, whatever happened before.
 *
 * @param sheet An open worksheet, invalid after the call; NULL gives
 *              ZRZ_ERROR_NULL_ARGUMENT.
 * @return ZRZ_OK when every call on the worksheet succeeded (or the host
 *         cleared their errors, see zrz_worksheet_clear_error()) and the
 *         worksheet is whole on its path or with the host's function; else
 *         the worksheet's first error: that of an earlier call, a refused
 *         one as well (a cell above a row already written, a cell outside
 *         the worksheet, a bad format, date or number, a label too long, a
 *         formula that does not compile, a width refused), or the write
 *         error of this one (ZRZ_ERROR_WRITE_FAILED, ZRZ_ERROR_DISK_FULL;
 *         zrz_system_message() says why). A worksheet on a path takes the
 *         path only when close returns ZRZ_OK (its data synced, then
 *         renamed over the path, then the folder synced); one that failed
 *         leaves the path as it was, its temporary file removed (a host's
 *         write function has had its bytes all the same). So one check at
 *         the end is enough: a worksheet that lacks a cell asked for never
 *         passes for a whole one.
 *
 * @code
 * zrz_error e = zrz_worksheet_close(sheet);
 * if (e != ZRZ_OK) fprintf(stderr, "prices.wk1: %s\n", zrz_error_message(e));
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_close(zrz_worksheet* sheet);

/**
 * @brief What the worksheet's last failed call was about, in a sentence
 *        that names the cell and, for a failed write, the file and the
 *        system's reason: "B3: the row lies above a row already written
 *        (row 5 was written already)", "writing the worksheet out.wk1
 *        failed: No space left on device".
 *
 * @param sheet A worksheet; NULL gives "".
 * @return A NUL-terminated text owned by the worksheet, valid until its next
 *         call; "" when no call failed. After a failed write it stays that
 *         write's sentence.
 */
ZRZ_API const char* zrz_worksheet_message(const zrz_worksheet* sheet);

/**
 * @brief The system's error number (errno) of the write that failed, as
 *        zrz_system_error() gives it: ENOSPC for a full disk, ...; 0 when no
 *        write failed or a host's write or seek function did.
 */
ZRZ_API int32_t zrz_worksheet_system_error(const zrz_worksheet* sheet);

/**
 * @brief The worksheet's first error, which zrz_worksheet_close() is to
 *        return (ZRZ_OK when none); NULL gives ZRZ_ERROR_NULL_ARGUMENT.
 */
ZRZ_API zrz_error zrz_worksheet_error(const zrz_worksheet* sheet);

/**
 * @brief Forgets the errors of refused calls, once the host has dealt with
 *        them, so that close no longer returns them; a failed write is
 *        never forgotten (the worksheet lacks its bytes).
 *
 * @return The error forgotten (the first error before the call);
 *         ZRZ_ERROR_NULL_ARGUMENT for NULL.
 *
 * @code
 * if (zrz_worksheet_write_formula(sheet, 0, 0, "=SUMIF(A2:A9,1)", 0.0, NULL) != ZRZ_OK) {
 *   zrz_worksheet_clear_error(sheet);  // the text goes in as a label instead
 *   zrz_worksheet_write_label(sheet, 0, 0, "=SUMIF(A2:A9,1)");
 * }
 * @endcode
 */
ZRZ_API zrz_error zrz_worksheet_clear_error(zrz_worksheet* sheet);

#ifdef __cplusplus
}
#endif

#endif /* ZRZ20T_WORKSHEET_H */
