/*
 * zrz20t/reader.h - the worksheet reader: reads a Lotus 1-2-3 worksheet
 * (WKS, WK1, and Symphony's WRK and WR1, which share their records; and
 * Microsoft Works's WKS, also Works for Windows's, whose first record is
 * 0x00FF and whose cells are laid out otherwise) cell by cell in file
 * order, streaming, in constant memory.
 *
 * A reader gives each cell with its value, its format, the text Lotus shows
 * for it, and for a formula its cached value and its text. The worksheet's
 * facts (version, extent, column widths, page texts, margins, named ranges)
 * are known as far as the records read so far hold them; Lotus writes them
 * before the cells, and all of them are known once zrz_reader_next() has
 * given the end.
 *
 * Later Lotus generations (WK3, WK4, .123) are refused with
 * ZRZ_ERROR_UNSUPPORTED_FORMAT; zrz_reader_format_name() says which format
 * the file is.
 */
#ifndef ZRZ20T_READER_H
#define ZRZ20T_READER_H

#include <stddef.h>
#include <stdint.h>

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/** An open worksheet being read; made by zrz_reader_open() or
 *  zrz_reader_open_function(), ended by zrz_reader_close(). */
typedef struct zrz_reader zrz_reader;

/** The code page label bytes are read in. */
typedef enum zrz_reader_charset {
  /** Chosen by the file: Latin-1 for a worksheet the document converter
   *  wrote for 1-2-3 2.x (code page 437 when its labels hold bytes 0x80 to
   *  0x9F, as a 1A conversion writes them), code page 437 for every other
   *  worksheet (what the plain-text path writes, and Lotus 1-2-3 itself). */
  ZRZ_READER_CHARSET_AUTO = 0,
  ZRZ_READER_CHARSET_CP437 = 1,
  ZRZ_READER_CHARSET_CP850 = 2,
  ZRZ_READER_CHARSET_LATIN1 = 3,
  /** The label bytes as the file holds them, not decoded. */
  ZRZ_READER_CHARSET_RAW = 4
} zrz_reader_charset;

/** Options of a reader, set up by zrz_reader_options_init(); a NULL pointer
 *  means the defaults. The reader copies what it needs. */
typedef struct zrz_reader_options {
  /** sizeof(zrz_reader_options) as the host knows it (see common.h). */
  uint32_t size;
  /** A zrz_reader_charset; 0 is ZRZ_READER_CHARSET_AUTO. */
  int32_t charset;
  /** The symbol currency cells show; NULL is "$". */
  const char* currency;
} zrz_reader_options;

/** Sets every option to its default and `size` to the host's size. */
static inline void zrz_reader_options_init(zrz_reader_options* options) {
  memset(options, 0, sizeof *options);
  options->size = (uint32_t)sizeof *options;
}

/**
 * @brief A host's source of the worksheet's bytes.
 *
 * @param user_data The pointer given to zrz_reader_open_function().
 * @param buffer    Where to put up to size bytes.
 * @param size      At least 1.
 * @return The number of bytes put into buffer; 0 at the end of the bytes;
 *         a negative value for a failure, which the reader reports as
 *         ZRZ_ERROR_READ_FAILED.
 */
typedef int64_t (*zrz_read_function)(void* user_data, void* buffer, size_t size);

/** What kind of cell a record holds. */
typedef enum zrz_cell_type {
  ZRZ_CELL_NUMBER = 0,  /**< NUMBER and INTEGER records */
  ZRZ_CELL_LABEL = 1,   /**< LABEL */
  ZRZ_CELL_FORMULA = 2, /**< FORMULA, with the STRING record of its result */
  ZRZ_CELL_BLANK = 3    /**< BLANK: a formatted cell without a value */
} zrz_cell_type;

/** What a cell's value is. */
typedef enum zrz_value_type {
  ZRZ_VALUE_NONE = 0,   /**< a blank cell */
  ZRZ_VALUE_NUMBER = 1, /**< number holds it */
  ZRZ_VALUE_TEXT = 2,   /**< text holds it: a label, or a string formula's result */
  ZRZ_VALUE_ERR = 3,    /**< Lotus's ERR */
  ZRZ_VALUE_NA = 4      /**< Lotus's NA */
} zrz_value_type;

/** Whether a cell's format shows a date or a time of day. */
typedef enum zrz_date_kind {
  ZRZ_DATE_NONE = 0,
  ZRZ_DATE_DATE = 1,
  ZRZ_DATE_TIME = 2
} zrz_date_kind;

/** One cell; every pointer is valid until the next call on the reader. */
typedef struct zrz_cell {
  /** From 0; Lotus's rows are 0 to 65535, columns 0 (A) to 255 (IV). */
  uint32_t row;
  uint16_t column;
  /** The cell's name, such as "B3". */
  const char* name;
  /** A zrz_cell_type. */
  int32_t type;
  /** A zrz_value_type. */
  int32_t value_type;
  /** The number of a number, of a formula's numeric result, of a date. */
  double number;
  /** The number as the shortest decimal text that reads back as it
   *  ("0.1", "1e-05"); "" for a cell without a number. In a worksheet of
   *  the document converter, which clears the lowest byte of a number's
   *  mantissa, the shortest text that reads back as the number so cleared
   *  ("0.99" for 0.9899999999999807). */
  const char* number_text;
  /** A label's text after its prefix, or a string formula's result: UTF-8
   *  (the bytes as they are with ZRZ_READER_CHARSET_RAW), NUL-terminated;
   *  "" for other cells. */
  const char* text;
  size_t text_length;
  /** A label's prefix: '\'' left, '"' right, '^' centred, '\\' repeated,
   *  '|' not printed; 0 for a label without one and for other cells. */
  char alignment;
  /** The record's format byte (protection, format type, decimals). */
  uint8_t format;
  /** The format in words: "currency, 2 decimals", "date DD-MMM-YY",
   *  "general", "default" (the worksheet's global format). */
  const char* format_name;
  /** The cell as Lotus shows it, in full: "$1,234.50", "01-Jan-95", "ERR";
   *  a label's text. */
  const char* display;
  /** The same at the column's width: asterisks for a number too wide. */
  const char* display_fitted;
  /** A zrz_date_kind, by the format. */
  int32_t date_kind;
  /** The number as an ISO 8601 date or time ("1995-01-01", "18:00:00",
   *  "1995-01-01T18:00:00") for a date or time format; "" otherwise. */
  const char* date;
  /** A formula's text in Lotus notation ("@SUM(B2..B4)"); "" for other
   *  cells, and for a formula the reader cannot render. */
  const char* formula;
  /** 1 when formula is the formula's whole text. */
  int32_t formula_complete;
  /** A formula's compiled bytes, as the record holds them. */
  const uint8_t* formula_code;
  size_t formula_size;
  /** The offset of the cell's record in the file. */
  uint64_t offset;
} zrz_cell;

/** A rectangle of cells. */
typedef struct zrz_range {
  uint16_t first_column;
  uint32_t first_row;
  uint16_t last_column;
  uint32_t last_row;
} zrz_range;

/** What the records read so far say about the worksheet. */
typedef struct zrz_sheet_facts {
  /** The BOF record's version: 0x0404 WKS, 0x0405 WRK, 0x0406 WK1/WR1. */
  uint16_t version;
  /** 1 when a RANGE record gave the extent; extent is the used area. */
  int32_t has_extent;
  zrz_range extent;
  /** 1 when a MARGINS record gave the margins, in characters and lines. */
  int32_t has_margins;
  int16_t margin_left, margin_right, page_length, margin_top, margin_bottom;
  /** The page header and footer as UTF-8; "" when none. */
  const char* header;
  const char* footer;
  /** The zrz_reader_charset labels are decoded in (AUTO resolved). */
  int32_t charset;
  /** Records read, cells given, records passed over as settings only
   *  (window, print and graph settings, ...; zrz_reader_skipped() says
   *  which). */
  uint64_t records;
  uint64_t cells;
  uint64_t skipped;
  /** Named ranges held; zrz_reader_name() gives them. */
  uint32_t names;
  /** Labels, string results, page texts and names read so far that hold a
   *  byte from 0x80 up: texts that read otherwise in another code page. */
  uint64_t texts_beyond_ascii;
} zrz_sheet_facts;

/**
 * @brief Opens the worksheet file at path and reads its first record.
 *
 * @param path    The file; must not be NULL.
 * @param options NULL for the defaults.
 * @param reader  Receives the reader, also when the call fails with
 *                ZRZ_ERROR_CANNOT_OPEN, ZRZ_ERROR_READ_FAILED,
 *                ZRZ_ERROR_UNSUPPORTED_FORMAT or ZRZ_ERROR_NOT_A_WORKSHEET
 *                (so that zrz_reader_format_name(), zrz_reader_message()
 *                and zrz_reader_system_error() can say why: "the worksheet
 *                prices.wk1 cannot be opened: No such file or directory"),
 *                else NULL; must not be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT, ZRZ_ERROR_OPTIONS_NOT_SET,
 *         ZRZ_ERROR_BAD_OPTION, ZRZ_ERROR_CANNOT_OPEN, ZRZ_ERROR_READ_FAILED,
 *         ZRZ_ERROR_NO_MEMORY, ZRZ_ERROR_NOT_A_WORKSHEET,
 *         ZRZ_ERROR_UNSUPPORTED_FORMAT.
 *
 * Every reader given must be closed with zrz_reader_close().
 *
 * @code
 * zrz_reader* reader;
 * const zrz_cell* cell;
 * zrz_error e = zrz_reader_open("prices.wk1", NULL, &reader);
 * while (e == ZRZ_OK && (e = zrz_reader_next(reader, &cell)) == ZRZ_OK && cell)
 *   printf("%s %s\n", cell->name, cell->display);
 * if (e != ZRZ_OK) fprintf(stderr, "%s\n", zrz_reader_message(reader));
 * zrz_reader_close(reader);
 * @endcode
 */
ZRZ_API zrz_error zrz_reader_open(const char* path, const zrz_reader_options* options,
                                  zrz_reader** reader);

/**
 * @brief Opens a worksheet whose bytes come from a host's read function, in
 *        file order; the reader never seeks.
 *
 * As zrz_reader_open(); read must not be NULL.
 */
ZRZ_API zrz_error zrz_reader_open_function(zrz_read_function read, void* user_data,
                                           const zrz_reader_options* options, zrz_reader** reader);

/**
 * @brief The next cell in file order.
 *
 * @param cell Receives the cell, valid until the next call on the reader,
 *             or NULL at the end of the worksheet; must not be NULL.
 * @return ZRZ_OK (with a cell, or NULL at the end); ZRZ_ERROR_DAMAGED when
 *         the file is cut short or a record is damaged (the cells before it
 *         were given; zrz_reader_message() says where), ZRZ_ERROR_READ_FAILED,
 *         ZRZ_ERROR_NULL_ARGUMENT. After an error, every further call gives
 *         the same error.
 */
ZRZ_API zrz_error zrz_reader_next(zrz_reader* reader, const zrz_cell** cell);

/** One record as the file holds it. */
typedef struct zrz_record {
  uint64_t offset; /**< of its type field, from the start of the file */
  uint16_t type;
  uint16_t length;     /**< of its body */
  const uint8_t* body; /**< length bytes, valid until the next call */
} zrz_record;

/**
 * @brief The next record in file order, with the cell it holds by itself,
 *        for a view of the records; a reader gives either records or
 *        cells, so do not mix this call with zrz_reader_next().
 *
 * @param record Receives the record, or NULL after the EOF record.
 * @param cell   Receives the cell of a cell record (a STRING record gives
 *               the text result of its formula as a formula cell without
 *               code), else NULL; may be NULL.
 * @return As zrz_reader_next().
 */
ZRZ_API zrz_error zrz_reader_next_record(zrz_reader* reader, const zrz_record** record,
                                         const zrz_cell** cell);

/** @brief The worksheet's facts as far as read; never NULL for a reader. */
ZRZ_API const zrz_sheet_facts* zrz_reader_facts(const zrz_reader* reader);

/** @brief A column's width from its COLW1 record, or 0 when the worksheet
 *         gives none (the default width, 9, applies). */
ZRZ_API uint8_t zrz_reader_column_width(const zrz_reader* reader, uint16_t column);

/**
 * @brief A named range, by index from 0 to facts->names - 1.
 *
 * @param name  Receives the name (UTF-8, valid while the reader is open).
 * @param range Receives the range.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT; ZRZ_ERROR_BAD_OPTION for an index
 *         past the names.
 */
ZRZ_API zrz_error zrz_reader_name(const zrz_reader* reader, uint32_t index, const char** name,
                                  zrz_range* range);

/** @brief How many records of a type were passed over as settings only. */
ZRZ_API uint64_t zrz_reader_skipped(const zrz_reader* reader, uint16_t type);

/** @brief The Unicode character a label byte stands for in a code page
 *         (ZRZ_READER_CHARSET_CP437, CP850 or LATIN1; AUTO is CP437, RAW
 *         the byte's own code); U+FFFD for a byte the page shows nothing
 *         for, and for an unknown charset. */
ZRZ_API uint32_t zrz_reader_character(int32_t charset, uint8_t byte);

/** @brief The Lotus name of a record type ("CALCMODE", "WINDOW1"), or NULL
 *         for a type without one. */
ZRZ_API const char* zrz_reader_record_name(uint16_t type);

/** @brief The file's format, as far as its first record tells: "WK1 (Lotus
 *         1-2-3 release 2)", "WK3 (Lotus 1-2-3 release 3)", ...; "" when the
 *         file is no worksheet. */
ZRZ_API const char* zrz_reader_format_name(const zrz_reader* reader);

/** The views zrz_reader_export() writes. */
typedef enum zrz_export_view {
  /** CSV: the rectangle from A1 to the last row and column holding a value
   *  (blank cells hold none), one line per row ending in "\n", a field
   *  quoted in '"' (doubled inside) when it holds a ',', a '"' or a line
   *  break. A field is a label's text, a number's number_text, a date's ISO
   *  8601 text, a formula's value, ERR or NA. */
  ZRZ_EXPORT_CSV = 0,
  /** TSV: the same with a tab between the fields (quoted as in CSV). */
  ZRZ_EXPORT_TSV = 1,
  /** JSON Lines: one object per cell in file order, blank cells included:
   *  "row", "col", "cell", "type", "value", "text", "format", and as the
   *  cell has them "error", "align", "formula", "formula_complete", "date".
   *  Every line is UTF-8: a text byte that is no part of a UTF-8 character
   *  (labels read with ZRZ_READER_CHARSET_RAW, a file name) is written as
   *  the escape of a lone low surrogate, "\\udc80" to "\\udcff" for the bytes 0x80
   *  to 0xFF, which no character has (Python's "surrogateescape" error
   *  handler turns it back into the byte). */
  ZRZ_EXPORT_JSON_LINES = 2
} zrz_export_view;

/** Options of zrz_reader_export(), set up by zrz_export_options_init(); a
 *  NULL pointer means the defaults (CSV). */
typedef struct zrz_export_options {
  /** sizeof(zrz_export_options) as the host knows it (see common.h). */
  uint32_t size;
  /** A zrz_export_view; 0 is ZRZ_EXPORT_CSV. */
  int32_t view;
  /** CSV and TSV: 1 writes a date's serial number instead of its ISO 8601
   *  text. */
  int32_t date_serials;
  /** CSV and TSV: 1 writes a formula's text (Lotus notation) instead of its
   *  value, where the reader renders it. */
  int32_t formula_text;
  /** JSON Lines: when neither NULL nor "", each object begins with a "file"
   *  key holding this text (for lines of several worksheets in one stream). */
  const char* file;
} zrz_export_options;

/** Sets every option to its default and `size` to the host's size. */
static inline void zrz_export_options_init(zrz_export_options* options) {
  memset(options, 0, sizeof *options);
  options->size = (uint32_t)sizeof *options;
}

/**
 * @brief Writes the worksheet's cells as CSV, TSV or JSON Lines to a host's
 *        write function, reading the reader to its end.
 *
 * The reader must be fresh: opened, no cell or record read yet. The charset
 * and currency are the reader's options. The bytes come in blocks of up to
 * 64 KiB, and only the texts the view writes are made. Memory stays
 * bounded: JSON Lines go out cell by cell; for CSV and TSV of a reader
 * opened on a path a first pass over the record heads finds the last column
 * and whether the rows come in order, and rows in order go out one at a
 * time; rows out of order (Lotus 1-2-3 saves its cells column by column),
 * and those of a reader on a read function, are gathered in up to 32 MiB of
 * memory and past that in a temporary file (in TMPDIR, else /tmp; no name
 * keeps it), then written in order at the end.
 *
 * @param reader  From zrz_reader_open() or zrz_reader_open_function().
 * @param options NULL for the defaults.
 * @param write   Takes the bytes; must not be NULL.
 * @return ZRZ_OK; ZRZ_ERROR_NULL_ARGUMENT; ZRZ_ERROR_OPTIONS_NOT_SET;
 *         ZRZ_ERROR_BAD_OPTION (an unknown view, a reader already read
 *         from);
 *         ZRZ_ERROR_WRITE_FAILED when write fails (nothing is written after
 *         it); ZRZ_ERROR_NO_MEMORY (also when the temporary file cannot be
 *         written or read back); or the error the reading ended with
 *         (ZRZ_ERROR_DAMAGED, ...), after what could be read was written.
 *
 * @code
 * static int32_t to_stdout(void* user, const void* bytes, size_t size) {
 *   (void)user;
 *   return fwrite(bytes, 1, size, stdout) == size ? 0 : 1;
 * }
 * ...
 * zrz_reader* reader;
 * zrz_export_options o;
 * zrz_export_options_init(&o);
 * o.view = ZRZ_EXPORT_JSON_LINES;
 * zrz_error e = zrz_reader_open("prices.wk1", NULL, &reader);
 * if (e == ZRZ_OK) e = zrz_reader_export(reader, &o, to_stdout, NULL);
 * if (e != ZRZ_OK) fprintf(stderr, "%s\n", zrz_reader_message(reader));
 * zrz_reader_close(reader);
 * @endcode
 */
ZRZ_API zrz_error zrz_reader_export(zrz_reader* reader, const zrz_export_options* options,
                                    zrz_write_function write, void* user_data);

/** @brief What the last error was about, in a sentence ("the file ends
 *         inside the record at offset 39"), with the system's reason for a
 *         file that cannot be opened or read; "" when there was none. */
ZRZ_API const char* zrz_reader_message(const zrz_reader* reader);

/** @brief The system's error number (errno) of the open or read of the
 *         reader's file that failed; 0 when none did (or a host's read
 *         function failed). */
ZRZ_API int32_t zrz_reader_system_error(const zrz_reader* reader);

/**
 * @brief Closes the reader and frees what it holds; NULL is ignored.
 *
 * @return The error the reader ended with (ZRZ_OK when none), so that a
 *         host that stops early still learns of a damaged file.
 */
ZRZ_API zrz_error zrz_reader_close(zrz_reader* reader);

#ifdef __cplusplus
}
#endif

#endif /* ZRZ20T_READER_H */
