/*
 * zrz20t/common.h - what every part of the ZRZ20T interface shares: the
 * export macro and the error codes of the worksheet writer and the table
 * conversion, with their messages.
 */
#ifndef ZRZ20T_COMMON_H
#define ZRZ20T_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(_WIN32)
#define ZRZ_API __declspec(dllexport)
#elif defined(__GNUC__)
#define ZRZ_API __attribute__((visibility("default")))
#else
#define ZRZ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The version of these headers; zrz_version() gives the library's. A
 *  library of the same major version takes every call of a host built with
 *  an older minor one. */
#define ZRZ20T_VERSION_MAJOR 0
#define ZRZ20T_VERSION_MINOR 3
#define ZRZ20T_VERSION_PATCH 0
#define ZRZ20T_VERSION_STRING "0.3.0"
/** The version as one number, MAJOR * 10000 + MINOR * 100 + PATCH. */
#define ZRZ20T_VERSION_NUMBER \
  (ZRZ20T_VERSION_MAJOR * 10000 + ZRZ20T_VERSION_MINOR * 100 + ZRZ20T_VERSION_PATCH)

/* Options structures grow at their end. Each starts with a member `size`
 * that the host sets to the size of the structure it was built with, by
 * calling its zrz_..._options_init(), which zeroes the rest (the defaults):
 *
 *     zrz_table_options o;
 *     zrz_table_options_init(&o);
 *     o.delimiter = ';';
 *
 * The library reads the members that `size` covers and takes the defaults
 * for members added after the host was built. A size of 0, one smaller than
 * the first version's, one above 4096 or one that is not a multiple of 4 is
 * a structure never initialised: it is refused with
 * ZRZ_ERROR_OPTIONS_NOT_SET, and nothing past `size` is read. A larger
 * size than the library knows is taken when the bytes past the members the
 * library knows are 0 (else ZRZ_ERROR_BAD_OPTION). A NULL options pointer
 * means the defaults everywhere.
 *
 * Report structures (zrz_table_report) follow the same rules: set up by
 * their zrz_..._report_init(), filled as far as `size` reaches and never
 * past the structure the library knows, whatever `size` says; one never
 * initialised is refused with ZRZ_ERROR_REPORT_NOT_SET and not written. */

/**
 * @brief What a worksheet writer or table conversion call ended with.
 *
 * The codes are dense, from ZRZ_OK (0) to ZRZ_ERROR_COUNT, which is no
 * error but the number of codes; zrz_error_message() gives a text for each.
 */
typedef enum zrz_error {
  /** The call did what it was asked. */
  ZRZ_OK = 0,
  /** Memory for the worksheet's buffer could not be had. */
  ZRZ_ERROR_NO_MEMORY,
  /** The worksheet file could not be created. */
  ZRZ_ERROR_CANNOT_CREATE,
  /** Writing the worksheet failed; the worksheet is unusable from here on. */
  ZRZ_ERROR_WRITE_FAILED,
  /** The disk is full; the worksheet is unusable from here on. */
  ZRZ_ERROR_DISK_FULL,
  /** A pointer that must be given was NULL. */
  ZRZ_ERROR_NULL_ARGUMENT,
  /** The row or column lies outside the worksheet; nothing was written. */
  ZRZ_ERROR_CELL_OUT_OF_RANGE,
  /** The row lies above a row already written; nothing was written. */
  ZRZ_ERROR_ROW_ORDER,
  /** The column width lies outside what the target version allows. */
  ZRZ_ERROR_BAD_WIDTH,
  /** A column width was set after the first cell; nothing was written. */
  ZRZ_ERROR_WIDTH_AFTER_CELLS,
  /** The label is longer than a label record can hold; nothing was written. */
  ZRZ_ERROR_LABEL_TOO_LONG,
  /** The cell format, alignment or option is not one the worksheet knows. */
  ZRZ_ERROR_BAD_FORMAT,
  /** The date or time is not a real one, or lies outside 1900 to 2099. */
  ZRZ_ERROR_BAD_DATE,
  /** The number is not finite (NaN or an infinity); nothing was written. */
  ZRZ_ERROR_NOT_FINITE,
  /** An option is out of range, an options structure holds members this
   *  library does not know (see above), or a text column is named in a way
   *  that cannot be read. */
  ZRZ_ERROR_BAD_OPTION,
  /** A file to be read (a plain-text table, a worksheet) could not be
   *  opened; zrz_system_message() says why. */
  ZRZ_ERROR_CANNOT_OPEN,
  /** Reading a file, or a host's read function, failed. */
  ZRZ_ERROR_READ_FAILED,
  /** The input is no plain-text table: an intermediate document, or binary
   *  data. */
  ZRZ_ERROR_NOT_A_TABLE,
  /** The table's kind was a guess, and its rows show another separator
   *  (see zrz_table_report.likely_delimiter). */
  ZRZ_ERROR_WRONG_DELIMITER,
  /** A cell lies past the rows a worksheet holds, and the table was not to
   *  be split (or could not be: no further worksheet can be opened). */
  ZRZ_ERROR_TOO_MANY_ROWS,
  /** A cell lies past column IV (the 256th), and the table was not to be
   *  split (or could not be); or a row has a field, empty or not, past
   *  ZRZ_TABLE_MAX_COLUMNS, which no split holds. */
  ZRZ_ERROR_TOO_MANY_COLUMNS,
  /** A text column was named by a header that the table's first row does
   *  not hold. */
  ZRZ_ERROR_UNKNOWN_COLUMN,
  /** The host stopped the table conversion (zrz_table_abandon()). */
  ZRZ_ERROR_STOPPED,
  /** The output names the input file itself, also through a link or another
   *  spelling of its path; nothing was written. */
  ZRZ_ERROR_SAME_FILE,
  /** A further worksheet of a split table would take the name of a file that
   *  the same conversion reads or writes; nothing was written under it. */
  ZRZ_ERROR_PART_NAME_TAKEN,
  /** The table's separator cannot be told from its content; the options
   *  must name it. */
  ZRZ_ERROR_UNDECIDED_DELIMITER,
  /** The file is no Lotus worksheet (nor any kind the reader knows). */
  ZRZ_ERROR_NOT_A_WORKSHEET,
  /** The file is a worksheet of a kind the reader does not read (a later
   *  Lotus generation, Symphony, ...); zrz_reader_format_name() says which. */
  ZRZ_ERROR_UNSUPPORTED_FORMAT,
  /** The worksheet is cut short or a record is damaged; what came before it
   *  was read. */
  ZRZ_ERROR_DAMAGED,
  /** A formula's text does not follow the formula grammar. */
  ZRZ_ERROR_FORMULA_SYNTAX,
  /** A formula names a function that Lotus 1-2-3 release 2 does not have
   *  (in common notation also one whose Lotus namesake means otherwise). */
  ZRZ_ERROR_UNKNOWN_FUNCTION,
  /** A formula gives a function a number of arguments it does not take
   *  (or a list function more than LibreOffice reads). */
  ZRZ_ERROR_ARGUMENT_COUNT,
  /** A formula refers to a cell or range outside the worksheet, or farther
   *  from its own cell than a formula's reference reaches. */
  ZRZ_ERROR_BAD_REFERENCE,
  /** A formula's bytes would not fit in a formula record, or it nests too
   *  deep or is too long for LibreOffice to read. */
  ZRZ_ERROR_FORMULA_TOO_LONG,
  /** An options structure was never set up: its size is 0 or garbage (see
   *  above); zrz_..._options_init() sets it. Nothing was done. */
  ZRZ_ERROR_OPTIONS_NOT_SET,
  /** A report structure was never set up: its size is 0 or garbage;
   *  zrz_table_report_init() sets it. Nothing was written to it. */
  ZRZ_ERROR_REPORT_NOT_SET,
  /** The number of codes above; not a code itself. */
  ZRZ_ERROR_COUNT
} zrz_error;

/**
 * @brief A host's sink for bytes: a worksheet's (zrz_worksheet_open_writer())
 *        or a worksheet's cells as text (zrz_reader_export()).
 *
 * @param user_data The pointer given with the function.
 * @param bytes     size bytes to take, valid during the call only.
 * @param size      At least 1 (for the writer at most its buffer size).
 * @return 0 when all bytes were taken; any other value is a failure, which
 *         the caller reports as ZRZ_ERROR_WRITE_FAILED.
 */
typedef int32_t (*zrz_write_function)(void* user_data, const void* bytes, size_t size);

/**
 * @brief A short English text that says what an error code means.
 *
 * @param error Any value; codes from ZRZ_ERROR_COUNT on (and negative
 *              values) give "unknown".
 * @return A static, NUL-terminated text; never NULL, never to be freed.
 *
 * @code
 * zrz_error e = zrz_worksheet_close(sheet);
 * if (e != ZRZ_OK) fprintf(stderr, "worksheet: %s\n", zrz_error_message(e));
 * @endcode
 */
ZRZ_API const char* zrz_error_message(zrz_error error);

/**
 * @brief The version of the library loaded, as ZRZ20T_VERSION_NUMBER gives
 *        it for the headers a host was built with.
 *
 * @param text When not NULL, receives the version as a static text, such as
 *             "0.3.0".
 */
ZRZ_API uint32_t zrz_version(const char** text);

/**
 * @brief The system's error number (errno) of the last file operation of
 *        the library that failed in the calling thread: the open of a file
 *        to read, the creation of a worksheet, a read, a write, a sync, a
 *        rename. 0 when that failure had none (a host's read or write
 *        function failed) or nothing failed yet.
 *
 * Meaningful right after a call returned ZRZ_ERROR_CANNOT_OPEN,
 * ZRZ_ERROR_CANNOT_CREATE, ZRZ_ERROR_READ_FAILED, ZRZ_ERROR_WRITE_FAILED or
 * ZRZ_ERROR_DISK_FULL; later calls of the thread may replace it. Calls
 * that leave a handle (a worksheet, a reader) keep theirs as well:
 * zrz_worksheet_system_error(), zrz_reader_system_error().
 */
ZRZ_API int32_t zrz_system_error(void);

/**
 * @brief The same failure in a sentence, the file's name and the system's
 *        reason (strerror) included: "the worksheet out/prices.wk1 cannot
 *        be created: No such file or directory"; "" when nothing failed
 *        yet in the calling thread.
 *
 * @return A NUL-terminated text owned by the thread, valid until its next
 *         call of the library.
 *
 * @code
 * zrz_worksheet* sheet;
 * zrz_error e = zrz_worksheet_open("no/such/folder/prices.wk1", NULL, &sheet);
 * if (e == ZRZ_ERROR_CANNOT_CREATE)
 *   fprintf(stderr, "%s (errno %d)\n", zrz_system_message(), (int)zrz_system_error());
 * @endcode
 */
ZRZ_API const char* zrz_system_message(void);

#ifdef __cplusplus
}
#endif

#endif /* ZRZ20T_COMMON_H */
