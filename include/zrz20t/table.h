/*
 * zrz20t/table.h - plain-text tables (CSV, TSV, text) converted into
 * worksheets, streaming, in constant memory.
 *
 * A field becomes a number only when the whole field is one number in one
 * notation, a date cell when it is an ISO 8601 date (other spellings when
 * the order is named), and a label otherwise, so that every character
 * written stays. A table longer or wider than a worksheet that the readers
 * tested show in full (32,768 rows, 256 columns) is split into further
 * worksheets, or refused; no cell is lost or overwritten.
 */
#ifndef ZRZ20T_TABLE_H
#define ZRZ20T_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "common.h"
#include "worksheet.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Rows per worksheet when the options give none: what libwps and
 *  LibreOffice read (Gnumeric reads ZRZ_MAX_ROWS). */
#define ZRZ_TABLE_DEFAULT_ROWS 32768u
/** The longest label, in characters, when the options give none: LibreOffice
 *  breaks a longer label into lines of this many characters. */
#define ZRZ_TABLE_DEFAULT_LABEL_LIMIT 16367u
/** The widest table: 64 worksheets of 256 columns side by side. */
#define ZRZ_TABLE_MAX_COLUMNS 16384u

/** What the input is. */
typedef enum zrz_table_kind {
  /** Looked at: the first 64 KB (more while they hold fewer than three
   *  lines) decide the separator (comma, tab,
   *  semicolon, pipe or colon), quotes respected, and, under a separator
   *  other than a comma, whether numbers take a decimal comma. A tab makes
   *  TSV (CSV when its fields show quotes), another separator CSV, lines
   *  that no separator splits text. */
  ZRZ_TABLE_AUTO = 0,
  /** Comma-separated values (RFC 4180): quoted fields may hold delimiters,
   *  line breaks and doubled quotes. */
  ZRZ_TABLE_CSV = 1,
  /** Tab-separated values: every tab separates and every line end ends a
   *  row, except inside a field that starts with a quote, which runs to its
   *  closing quote as in CSV (a quote further in a field is a character). */
  ZRZ_TABLE_TSV = 2,
  /** Lines of text, split at tabs; quotes are characters like any other. */
  ZRZ_TABLE_TEXT = 3
} zrz_table_kind;

/** The character set of the input. */
typedef enum zrz_text_encoding {
  ZRZ_ENCODING_UTF8 = 0,   /**< UTF-8; a leading byte-order mark is passed over */
  ZRZ_ENCODING_LATIN1 = 1, /**< ISO 8859-1 */
  ZRZ_ENCODING_CP1252 = 2, /**< Windows-1252: Latin-1 with the letters, quotes and the euro
                              sign of 0x80-0x9F */
  /** UTF-16, the byte order from the byte-order mark, else from where the
   *  NUL bytes of Latin letters stand (little-endian when they show none) */
  ZRZ_ENCODING_UTF16 = 3,
  /** Looked at: UTF-16 with a byte-order mark, else UTF-8 when the first
   *  64 KB are UTF-8 throughout, else Windows-1252; when they are ASCII
   *  alone, the first byte past ASCII decides */
  ZRZ_ENCODING_AUTO = 4
} zrz_text_encoding;

/** zrz_table_report.binary: what an input that is no table seems to be. */
typedef enum zrz_table_binary {
  ZRZ_TABLE_BINARY_NONE = 0,
  ZRZ_TABLE_BINARY_DOCUMENT = 1,  /**< an intermediate document (it holds ESC) */
  ZRZ_TABLE_BINARY_ZIP = 2,       /**< a zip container: .xlsx, .ods, .docx */
  ZRZ_TABLE_BINARY_OLE = 3,       /**< a compound document: .xls, .doc */
  ZRZ_TABLE_BINARY_WORKSHEET = 4, /**< a Lotus worksheet */
  ZRZ_TABLE_BINARY_GZIP = 5,      /**< gzip-compressed data */
  ZRZ_TABLE_BINARY_PDF = 6,       /**< a PDF document */
  ZRZ_TABLE_BINARY_UTF16 = 7,     /**< UTF-16 without a byte-order mark */
  ZRZ_TABLE_BINARY_NUL = 8        /**< NUL bytes: binary data */
} zrz_table_binary;

/** zrz_table_report.guessed: what the content decided. */
#define ZRZ_TABLE_GUESSED_DELIMITER 1u  /**< the separator */
#define ZRZ_TABLE_GUESSED_DECIMAL 2u    /**< the decimal comma */
#define ZRZ_TABLE_GUESSED_ENCODING 4u   /**< Windows-1252, the bytes not being UTF-8 */
#define ZRZ_TABLE_GUESSED_ONE_COLUMN 8u /**< no separator: one field a line */
/** The decimal mark was guessed with no evidence, or with evidence both
 *  ways: fields of the first lines read as other numbers under the other
 *  mark (1.513 under a decimal point is 1513 under a decimal comma). */
#define ZRZ_TABLE_GUESSED_DECIMAL_DOUBT 16u

/* zrz_charset, the code page of the worksheet's label bytes, is in
 * worksheet.h. */

/** The order of day, month and year in dates other than YYYY-MM-DD (which
 *  is always a date). */
typedef enum zrz_date_order {
  ZRZ_DATES_ISO_ONLY = 0, /**< only YYYY-MM-DD (with a time) is a date */
  ZRZ_DATES_DMY = 1,      /**< 15.03.2024, 15/03/2024, 15-03-2024 */
  ZRZ_DATES_MDY = 2,      /**< 03/15/2024 */
  ZRZ_DATES_YMD = 3       /**< 2024/03/15 */
} zrz_date_order;

/** Whether the first row is the table's header. */
typedef enum zrz_table_header {
  /** The first row is the header when all its fields are labels and a
   *  column below it holds numbers or dates; a text column named by a
   *  header name makes it the header as well. */
  ZRZ_HEADER_AUTO = 0,
  ZRZ_HEADER_YES = 1, /**< the first row is the header */
  ZRZ_HEADER_NO = 2   /**< the first row is data */
} zrz_table_header;

/** What happens to cells past the last row or column of a worksheet. */
typedef enum zrz_table_on_limit {
  /** Further worksheets: rows past the limit go to the next worksheet (with
   *  the header repeated), columns past IV to worksheets of their own. */
  ZRZ_ON_LIMIT_SPLIT = 0,
  /** The conversion stops with ZRZ_ERROR_TOO_MANY_ROWS or
   *  ZRZ_ERROR_TOO_MANY_COLUMNS. */
  ZRZ_ON_LIMIT_ERROR = 1
} zrz_table_on_limit;

/** zrz_table_options.flags: the kind is a guess (from a file name, say):
 *  the content decides as for ZRZ_TABLE_AUTO, the kind's separator only
 *  breaking a tie between separators the content fits equally well. */
#define ZRZ_TABLE_KIND_GUESSED 1u
/** zrz_table_options.flags: '.' is the decimal point even where the
 *  content of a table looked at shows decimal commas. */
#define ZRZ_TABLE_DECIMAL_POINT 2u

/** Options of a table conversion, set up by zrz_table_options_init(); a
 *  NULL pointer means the defaults. Strings are borrowed for the call that
 *  takes the options. */
typedef struct zrz_table_options {
  /** sizeof(zrz_table_options) as the host knows it (see common.h). */
  uint32_t size;
  /** A zrz_table_kind; 0 looks at the input. */
  int32_t kind;
  /** A zrz_text_encoding. */
  int32_t encoding;
  /** The field separator, a byte below 0x80 other than a quote or a line
   *  end; 0 for the kind's own (comma for CSV, tab for TSV and text) or,
   *  with ZRZ_TABLE_AUTO, the one the content shows. */
  int32_t delimiter;
  /** Not 0: ',' is the decimal point and '.' groups thousands. 0 with
   *  ZRZ_TABLE_AUTO: the content decides, see ZRZ_TABLE_DECIMAL_POINT. */
  int32_t decimal_comma;
  /** Not 0: every field is a label. */
  int32_t no_inference;
  /** A zrz_date_order. */
  int32_t dates;
  /** A currency symbol (UTF-8) taken besides $, €, £ and ¥; NULL for none. */
  const char* currency;
  /** Columns whose fields stay labels, text_column_count entries: each
   *  either a column number from 1 (digits only) or a header name. NULL
   *  when the count is 0. */
  const char* const* text_columns;
  uint32_t text_column_count;
  /** Lines left out before the table starts. */
  uint32_t skip_lines;
  /** Lines starting with this byte are left out; 0 for none. */
  int32_t comment;
  /** A zrz_charset. */
  int32_t charset;
  /** A zrz_table_header. */
  int32_t header;
  /** A zrz_table_on_limit. */
  int32_t on_limit;
  /** Rows per worksheet, a repeated header counted: 0 for
   *  ZRZ_TABLE_DEFAULT_ROWS, else 2 to ZRZ_MAX_ROWS. */
  uint32_t max_rows;
  /** The longest label in characters; longer fields are cut and counted. 0
   *  for ZRZ_TABLE_DEFAULT_LABEL_LIMIT, else up to ZRZ_MAX_LABEL_LENGTH. */
  uint32_t label_limit;
  /** ZRZ_TABLE_KIND_GUESSED, ZRZ_TABLE_DECIMAL_POINT, or 0. */
  uint32_t flags;
  /** 0: a field starting with = is a label, as any other text (a formula
   *  from a table is a known way to attack whoever opens the worksheet).
   *  Not 0: such a field (outside the text columns, and unless
   *  no_inference is set) is written as a formula in common notation (see
   *  zrz_worksheet_write_formula()), with the cached value 0 in the format
   *  GENERAL, which readers that recalculate replace; a field that does not
   *  compile stays a label and is counted (zrz_table_report.formula_labels).
   *  References name cells of the whole table: in a split table each is
   *  moved to the cell it means in the formula's worksheet, and a formula
   *  naming a cell of another worksheet stays a label
   *  (zrz_table_report.formula_part_labels). */
  int32_t formulas;
} zrz_table_options;

/** Sets every option to its default and `size` to the host's size. */
static inline void zrz_table_options_init(zrz_table_options* options) {
  memset(options, 0, sizeof *options);
  options->size = (uint32_t)sizeof *options;
}

/** One worksheet of a table, as a split hands it to the host. */
typedef struct zrz_table_part {
  /** 0 for the first worksheet, then 1, 2, ... in the order opened. */
  uint32_t index;
  /** 0 for the first rows, 1 for the worksheet of rows after them, ... */
  uint32_t row_part;
  /** 0 for the table's columns 1 to 256, 1 for 257 to 512, ... */
  uint32_t column_part;
  /** The table's column (from 1) in the worksheet's column A. */
  uint32_t first_column;
  /** The table's row (from 1) in the worksheet's first row of data. */
  uint64_t first_row;
} zrz_table_part;

/** What a conversion read and wrote; every count is of the whole table.
 *  Set up by zrz_table_report_init() before it is handed over: the library
 *  fills the members that `size` covers and never writes past the
 *  structure it knows (the later members of a larger structure keep the
 *  zeros of the host's init). */
typedef struct zrz_table_report {
  /** sizeof(zrz_table_report) as the host knows it (see common.h). */
  uint32_t size;
  uint64_t rows;       /**< rows read, the header included, left-out lines not */
  uint64_t cells;      /**< cells written, each field once (repeated headers not counted) */
  uint32_t worksheets; /**< worksheets closed whole */
  uint32_t columns;    /**< fields in the widest row */
  int32_t kind;        /**< the kind read; ZRZ_TABLE_AUTO when refused before it was known */
  int32_t header;      /**< 1 when the first row was taken as the header */
  uint64_t replaced;   /**< characters the charset cannot hold, written as '?' (invalid_bytes not
                          counted again) */
  uint32_t first_replaced;   /**< the first of them, as a Unicode code point */
  uint32_t first_cut_column; /**< the column (from 1) of the first cut label */
  uint64_t cut_labels;       /**< labels cut at label_limit characters */
  uint64_t first_cut_row;    /**< the row (from 1) of the first of them */
  uint64_t invalid_bytes;    /**< sequences of bytes that are not UTF-8, each written as one '?' */
  uint64_t first_invalid_line;  /**< the line (from 1) of the first of them */
  uint64_t spaced;              /**< tabs and line breaks inside fields, written as spaces */
  uint64_t skipped_lines;       /**< lines left out by skip_lines and comment */
  uint64_t unclosed_quote_line; /**< CSV and TSV: a quoted field opened on this line ran to the
                                    end; text read as one column: a quote opened on this line was
                                    never closed in the lines looked at; 0: none */
  uint64_t limit_row;           /**< with TOO_MANY_ROWS or _COLUMNS: the row (from 1) of the cell */
  uint32_t limit_column;        /**< ... and its column (from 1) */
  int32_t likely_delimiter;     /**< 0: the content now decides the separator (see delimiter) */
  uint32_t unknown_column; /**< with ZRZ_ERROR_UNKNOWN_COLUMN: its place (from 0) in text_columns */
  int32_t delimiter;       /**< the separator the table was read with */
  int32_t decimal_comma;   /**< 1 when numbers were read with a decimal comma */
  int32_t encoding;        /**< the zrz_text_encoding read (never ZRZ_ENCODING_AUTO) */
  uint32_t guessed;        /**< ZRZ_TABLE_GUESSED_* bits: what the content decided */
  int32_t binary;          /**< with ZRZ_ERROR_NOT_A_TABLE: a zrz_table_binary */
  /** With ZRZ_ERROR_UNDECIDED_DELIMITER: the separators the content fits
   *  equally well, best first, NUL-terminated. */
  char delimiter_candidates[8];
  uint64_t formula_labels; /**< with formulas: fields starting with = that did not compile, written
                                as labels */
  /** Rows with another number of fields than the first row (the header,
   *  when there is one); 0: every row alike. */
  uint64_t ragged_rows;
  uint64_t first_ragged_row;    /**< the row (from 1) of the first of them */
  uint32_t first_ragged_fields; /**< ... its number of fields */
  uint32_t first_row_fields;    /**< the first row's number of fields */
  /** Read as one column: the fields that runs of spaces split every line
   *  looked at into alike (a fixed-width or space-separated table), 0 when
   *  the lines do not agree. */
  uint32_t spaced_fields;
  /** Decimal points guessed: fields past the first lines that are numbers
   *  only with a decimal comma (3,50), written as labels, and the row (from
   *  1) of the first. */
  uint64_t decimal_comma_labels;
  uint64_t first_decimal_comma_row;
  /** With formulas: fields whose references mean cells that the worksheet
   *  holding them does not hold (the table split), written as labels; a
   *  reference to a cell the worksheet holds is moved to it. */
  uint64_t formula_part_labels;
} zrz_table_report;

/** Zeroes the report and sets `size` to the host's size. */
static inline void zrz_table_report_init(zrz_table_report* report) {
  memset(report, 0, sizeof *report);
  report->size = (uint32_t)sizeof *report;
}

/** A table being converted; made by zrz_table_open(), ended by
 *  zrz_table_finish() or zrz_table_abandon(). */
typedef struct zrz_table zrz_table;

/**
 * @brief Opens the worksheet for a further part of a split table.
 *
 * @param user_data The pointer in zrz_table_parts.
 * @param part      Which part; valid during the call.
 * @param sheet     Receives the open worksheet, which the table then owns.
 * @return ZRZ_OK, or an error that ends the conversion with that code.
 */
typedef zrz_error (*zrz_table_open_part)(void* user_data, const zrz_table_part* part,
                                         zrz_worksheet** sheet);

/**
 * @brief Tells the host that the table has closed a part's worksheet.
 *
 * @param status ZRZ_OK when the worksheet is whole and holds its share of
 *               the table; else the conversion failed and the host should
 *               throw the worksheet away.
 */
typedef void (*zrz_table_part_closed)(void* user_data, const zrz_table_part* part,
                                      zrz_error status);

/** Where the worksheets of a table go; every member may be NULL. Without
 *  open, a table that needs a further worksheet ends with
 *  ZRZ_ERROR_TOO_MANY_ROWS or ZRZ_ERROR_TOO_MANY_COLUMNS. */
typedef struct zrz_table_parts {
  zrz_table_open_part open;
  zrz_table_part_closed closed;
  void* user_data;
} zrz_table_parts;

/**
 * @brief Starts converting a table into an open worksheet (and, when the
 *        table is split, into the further worksheets parts opens).
 *
 * @param sheet   The first worksheet, with no cell written yet; must not be
 *                NULL. The table owns it from here on, also when the call
 *                fails, and closes it: whole when the table is, otherwise
 *                discarded (a worksheet on a path then leaves the path as
 *                it was).
 * @param options NULL for the defaults; copied.
 * @param parts   NULL when the table is to fit in one worksheet; copied.
 * @param table   Receives the table, or NULL when the call fails; must not
 *                be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_BAD_OPTION,
 *         ZRZ_ERROR_OPTIONS_NOT_SET, ZRZ_ERROR_NO_MEMORY.
 *
 * The first rows are held (at most 100 rows or 1 MB) to size the columns
 * and to see whether the first row is a header; then every row is written
 * as it comes.
 *
 * @code
 * zrz_worksheet* sheet;
 * zrz_table* table;
 * zrz_table_report report;
 * zrz_table_report_init(&report);  // its size, which the library needs
 * if (zrz_worksheet_open("prices.wk1", NULL, &sheet) != ZRZ_OK) return 1;
 * if (zrz_table_open(sheet, NULL, NULL, &table) != ZRZ_OK) return 1;
 * zrz_table_feed(table, "Tea,3.50\nCoffee,4.20\n", 21);
 * if (zrz_table_finish(table, &report) != ZRZ_OK) return 1;
 * printf("%llu cells\n", (unsigned long long)report.cells);  // 4 cells
 * @endcode
 */
ZRZ_API zrz_error zrz_table_open(zrz_worksheet* sheet, const zrz_table_options* options,
                                 const zrz_table_parts* parts, zrz_table** table);

/**
 * @brief Converts the next bytes of the table; blocks may end anywhere, in
 *        a field or a character too.
 *
 * @param table An open table; must not be NULL.
 * @param bytes size bytes; may be NULL when size is 0. Borrowed for the call.
 * @return ZRZ_OK; else the error the conversion ended with (every later call
 *         returns it and writes nothing): ZRZ_ERROR_NOT_A_TABLE,
 *         ZRZ_ERROR_UNDECIDED_DELIMITER, ZRZ_ERROR_TOO_MANY_ROWS,
 *         ZRZ_ERROR_TOO_MANY_COLUMNS, ZRZ_ERROR_UNKNOWN_COLUMN, the
 *         worksheets' write errors, or what parts' open returned.
 */
ZRZ_API zrz_error zrz_table_feed(zrz_table* table, const void* bytes, size_t size);

/**
 * @brief Ends the input, writes the last rows, closes every worksheet and
 *        frees the table.
 *
 * @param table  An open table, invalid after the call; NULL gives
 *               ZRZ_ERROR_NULL_ARGUMENT.
 * @param report Receives what was read and written, also on failure; may be
 *               NULL. Set up by zrz_table_report_init(); one never set up
 *               is not written, and the table ends as abandoned with
 *               ZRZ_ERROR_REPORT_NOT_SET.
 * @return ZRZ_OK when every worksheet is whole; else the first error.
 *
 * @code
 * zrz_table_report r;
 * zrz_table_report_init(&r);
 * if (zrz_table_finish(table, &r) == ZRZ_OK && r.replaced > 0)
 *   fprintf(stderr, "%llu characters written as '?'\n", (unsigned long long)r.replaced);
 * @endcode
 */
ZRZ_API zrz_error zrz_table_finish(zrz_table* table, zrz_table_report* report);

/**
 * @brief Stops a conversion: closes its worksheets, each reported to parts'
 *        closed as failed, and frees the table.
 *
 * @param table An open table, invalid after the call; NULL does nothing.
 */
ZRZ_API void zrz_table_abandon(zrz_table* table);

/**
 * @brief The file name of a part of a split table, made from the first
 *        worksheet's name: NAME.wk1 for the first part, NAME-2.wk1,
 *        NAME-3.wk1 ... for the rows after it, and
 *        NAME-cols257-512.wk1 (NAME-2-cols257-512.wk1 ...) for columns past
 *        the 256th.
 *
 * @param path The first worksheet's name; must not be NULL.
 * @param part Must not be NULL.
 * @param out  Receives the name and its NUL, when size allows; may be NULL
 *             when size is 0.
 * @param size The bytes out holds.
 * @return The length of the name without its NUL (as snprintf counts it);
 *         0 when path or part is NULL.
 *
 * @code
 * char name[4096];
 * zrz_table_part_name("sales.wk1", part, name, sizeof name);  // sales-2.wk1
 * @endcode
 */
ZRZ_API size_t zrz_table_part_name(const char* path, const zrz_table_part* part, char* out,
                                   size_t size);

/**
 * @brief Guesses from the first bytes of an input whether it is a table and
 *        of which kind, as ZRZ_TABLE_AUTO does.
 *
 * @param bytes The input's first bytes (64 KB say); may be NULL when size
 *              is 0. Borrowed for the call.
 * @param whole Not 0 when bytes are all of the input, so that its last line
 *              counts without a line end.
 * @return The kind ZRZ_TABLE_AUTO reads (ZRZ_TABLE_CSV for a separator the
 *         content cannot decide); ZRZ_TABLE_AUTO when the bytes are no
 *         table: an intermediate document (it holds its introducer byte,
 *         ESC) or binary data (a NUL byte, a zip container, a worksheet).
 *
 * @code
 * char block[65536];
 * FILE* f = fopen("prices.csv", "rb");
 * size_t n = f != NULL ? fread(block, 1, sizeof block, f) : 0;
 * if (f != NULL) fclose(f);
 * if (zrz_table_guess_kind(block, n, n < sizeof block) == ZRZ_TABLE_AUTO)
 *   puts("no table: a document or binary data");
 * @endcode
 */
ZRZ_API int32_t zrz_table_guess_kind(const void* bytes, size_t size, int32_t whole);

/**
 * @brief Converts a plain-text file into a worksheet file, and into the
 *        further files that zrz_table_part_name() names when the table is
 *        split.
 *
 * @param in_path  The table; must not be NULL.
 * @param out_path The first worksheet; must not be NULL.
 * @param options  NULL for the defaults (the kind is then looked at).
 * @param report   Receives what was read and written; may be NULL. Set up by
 *                 zrz_table_report_init() (else ZRZ_ERROR_REPORT_NOT_SET,
 *                 and nothing is done).
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_OPTIONS_NOT_SET,
 *         ZRZ_ERROR_CANNOT_OPEN (also for a folder; zrz_system_message()
 *         says why), ZRZ_ERROR_READ_FAILED, ZRZ_ERROR_CANNOT_CREATE,
 *         ZRZ_ERROR_SAME_FILE (out_path names the input, through a link or
 *         another spelling), ZRZ_ERROR_PART_NAME_TAKEN (a further part
 *         would be named as the input) and the errors of zrz_table_open()
 *         and zrz_table_feed().
 *
 * The conversion is one unit: every worksheet waits, synced, in its
 * temporary file, and all take their names together once the whole table
 * is written. On failure no worksheet of the conversion is left behind,
 * and the files that were under their names stay as they were.
 *
 * @code
 * zrz_table_options o;
 * zrz_table_options_init(&o);  // the defaults, and o.size
 * o.kind = ZRZ_TABLE_CSV;
 * o.decimal_comma = 1;
 * o.delimiter = ';';
 * zrz_error e = zrz_table_convert_file("prices.csv", "prices.wk1", &o, NULL);
 * if (e != ZRZ_OK) fprintf(stderr, "%s: %s\n", zrz_error_message(e), zrz_system_message());
 * @endcode
 */
ZRZ_API zrz_error zrz_table_convert_file(const char* in_path, const char* out_path,
                                         const zrz_table_options* options,
                                         zrz_table_report* report);

#ifdef __cplusplus
}
#endif

#endif /* ZRZ20T_TABLE_H */
