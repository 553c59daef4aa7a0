/*
 * zrz20t.h - public interface of the ZRZ20T export filter.
 *
 * The filter turns a document in the "XNV Intermediate Format" into a
 * Lotus 1-2-3 worksheet (WKS/WK1 record structure). Hosts call the entry
 * points below; every call that converts runs the conversion in an instance
 * of its own, so several hosts (threads) may convert at the same time.
 *
 * The worksheet writer (zrz20t/worksheet.h) writes a worksheet cell by
 * cell instead; its calls return a zrz_error (zrz20t/common.h).
 *
 * Result codes of the conversion calls (int16_t): 0 success, 12 success with warnings,
 * 2 reading the intermediate document failed, 3 a file cannot be opened,
 * 4 writing the worksheet failed, 8 not enough memory, 10 the worksheet write
 * wrote nothing (disk full), 13 stopped by the host's progress callback,
 * -1 the library's shared data is in use by another conversion.
 *
 * The original interface passed 16-bit far pointers; here every pointer is a
 * native pointer and every 16- or 32-bit value has a fixed-width type.
 */
#ifndef ZRZ20T_H
#define ZRZ20T_H

#include <stdint.h>

#include "zrz20t/common.h"
#include "zrz20t/reader.h"
#include "zrz20t/table.h"
#include "zrz20t/worksheet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Progress callback: receives the progress in percent (0 to 100); answering
 * -1 stops the conversion with result code 13, any other value goes on. */
typedef int16_t (*zrz_progress_callback)(int16_t percent);

/* Replacement for the global allocator: same arguments as ZRZ_GlobalAlloc,
 * returns a global memory handle or 0 on failure. */
typedef uint16_t (*zrz_host_allocator)(uint16_t flags, uint32_t size);

/* Host file-service table: an array of up to eight function pointers in the
 * slot order below, ended by a null entry. Each entry is stored as a
 * zrz_host_function and cast to its slot's type; the slots after the first
 * null one are not read. Open, read, write and close go together: a table
 * that gives open must give read, write and close too, or the conversion is
 * refused with result 3 before any file is opened. Without open (an empty
 * table) every operation is the filter's own; a missing delete or size
 * falls through to the filter's own functions, which take the same names. */
typedef void (*zrz_host_function)(void);

/* Slot 0. mode: 1 read, 2 create; kind: 0 document, 1 option file.
 * Returns a host handle; 0 and 0xFFFFFFFF both mean failure. */
typedef uint32_t (*zrz_host_open)(const char* path, int16_t mode, int16_t kind);
/* Slot 1. Returns the bytes read, 0 at end of file, negative on failure. */
typedef int16_t (*zrz_host_read)(uint32_t handle, void* buffer, uint16_t count);
/* Slot 2. Returns the bytes written, 0 or negative on failure. */
typedef int16_t (*zrz_host_write)(uint32_t handle, const void* buffer, uint16_t count);
/* Slot 3. */
typedef void (*zrz_host_close)(uint32_t handle);
/* Slot 4 (part of the layout, never called). */
typedef int32_t (*zrz_host_seek)(uint32_t handle, int32_t offset, int16_t origin);
/* Slot 5. */
typedef void (*zrz_host_delete)(const char* path);
/* Slot 6. Returns the size in bytes. */
typedef int32_t (*zrz_host_size)(const char* path);
/* Slot 7 (part of the layout, never called). Returns 0 when the file exists. */
typedef int16_t (*zrz_host_exists)(const char* path, int16_t unused);

enum {
  ZRZ_HOST_OPEN = 0,
  ZRZ_HOST_READ = 1,
  ZRZ_HOST_WRITE = 2,
  ZRZ_HOST_CLOSE = 3,
  ZRZ_HOST_SEEK = 4,
  ZRZ_HOST_DELETE = 5,
  ZRZ_HOST_SIZE = 6,
  ZRZ_HOST_EXISTS = 7,
  ZRZ_HOST_FILE_SLOTS = 8
};

/* ---- File conversion: one call converts one file. ------------------------
 * intermediate_name: the intermediate document; NULL or "" reads the default
 *   "zrz99int.tmp".
 * output_path: the worksheet file to create.
 * format_name: a format description from XNVGETINFO or a version code;
 *   NULL or "" means version code "0" (Lotus 1-2-3 version 1A).
 * host_options: NULL-terminated array of option strings (at most 25 used).
 * The intermediate document is deleted after the conversion unless the
 * option "/DT" is given. A worksheet that would be the document's own file
 * (the same file on disk, by any name or link) is refused with result 3,
 * nothing opened, created or deleted.
 * Each conversion starts from the library's defaults: nothing an earlier
 * one set (in any entry point, FILTERRUN included) is in force. */

/* Ordinal 1. The fourth argument is not looked at. */
ZRZ_API int16_t ZRZT(const char* intermediate_name, const char* output_path,
                     const char* format_name, const void* ignored,
                     zrz_progress_callback host_callback);
/* Ordinal 5. */
ZRZ_API int16_t XNVTO(const char* intermediate_name, const char* output_path,
                      const char* format_name, const char* const* host_options,
                      zrz_progress_callback host_callback);
/* Ordinal 6. host_file_table may be NULL (then exactly like XNVTO). */
ZRZ_API int16_t XNVTOIFS(const char* intermediate_name, const char* output_path,
                         const char* format_name, const char* const* host_options,
                         zrz_progress_callback host_callback,
                         const zrz_host_function* host_file_table);
/* Ordinal 9. callback_data_segment: the data segment made current while the
 * progress callback runs; 0 keeps the conversion's own. */
ZRZ_API int16_t FILTERTO(const char* intermediate_name, const char* output_path,
                         const char* format_name, const char* const* host_options,
                         zrz_progress_callback host_callback,
                         const zrz_host_function* host_file_table, uint16_t callback_data_segment);
/* Ordinal 10. The fourth argument is not looked at; host_allocator provides
 * the memory of the conversion instance. */
ZRZ_API int16_t XNVTOEMALLOC(const char* intermediate_name, const char* output_path,
                             const char* format_name, const void* ignored,
                             zrz_progress_callback host_callback,
                             zrz_host_allocator host_allocator);

/* Ordinal 7. Exit procedure; always returns 1. */
ZRZ_API int16_t WEP(int16_t exit_type);

/* ---- Streaming: the host pushes the intermediate document block by block.
 * STARTXNVCONVERTER returns an instance handle (0 on failure). Every
 * PUTXNVTEMPBLOCK hands over one block (the block must stay valid during the
 * call only) and returns 0 while the converter wants more, or the negated
 * result code once the conversion has ended (a block of length 0 ends the
 * document). STOPXNVCONVERTER releases the instance at any state and must be
 * called once for every handle STARTXNVCONVERTER returned. */

/* Ordinal 11. intermediate_name only names the stream (default
 * "zrz99int.tmp"); the worksheet is written to output_path, which must not
 * be the stream's name nor, on disk, the file of that name (else result 3).
 * A handle just released by STOPXNVCONVERTER comes back as late as the
 * 16-bit handle space allows: every handle value not used yet is given out
 * first, then released ones in the order they were released (the same holds
 * for every global memory handle), so a late call on a stopped handle
 * reaches no other conversion for as long as possible. */
ZRZ_API uint16_t STARTXNVCONVERTER(const char* intermediate_name, const char* output_path,
                                   const char* format_name, const char* const* host_options,
                                   const zrz_host_function* host_file_table);
/* Ordinal 12. */
ZRZ_API int16_t PUTXNVTEMPBLOCK(const void* block, uint16_t length, uint16_t instance);
/* Ordinal 13. Always 0. */
ZRZ_API int16_t STOPXNVCONVERTER(uint16_t instance);

/* ---- Descriptor interface: the host keeps both documents in its own
 * streams and serves every file operation through callbacks.
 * The original records were laid out with 16-bit far pointers at fixed byte
 * offsets; those offsets do not apply here: the fields below are in the same
 * order with native pointer widths. */

enum {
  ZRZ_DESCRIBE_FORMAT_BLOCK = 0x01,
  ZRZ_DESCRIBE_FORMAT_LIST = 0x02,
  ZRZ_DESCRIBE_BANNER = 0x04,
  ZRZ_DESCRIBE_INFO_WORD_1 = 0x08,
  ZRZ_DESCRIBE_INFO_WORD_2 = 0x10
};

/* The input format of the filter: a pointer to its name, then 32 bits of 0. */
typedef struct FilterFormatBlock {
  char* format_name;
  uint32_t reserved;
} FilterFormatBlock;

typedef struct FilterDescriptor {
  uint16_t request_flags; /* which of the fields below to fill */
  uint16_t reserved;
  FilterFormatBlock* format_block; /* 0x01: "XNV Intermediate Format" */
  char** format_list;              /* 0x02: target format descriptions, NULL-ended */
  char* banner;                    /* 0x04: a line naming the converter */
  uint16_t info_word_1;            /* 0x08: 5 */
  uint16_t info_word_2;            /* 0x10: 0 */
} FilterDescriptor;

/* Callbacks of FILTERRUN. Stream 1 is the intermediate document the filter
 * reads, stream 2 the worksheet it writes. */
typedef int32_t (*zrz_run_read)(uint16_t stream, void* buffer, uint32_t position, uint32_t count,
                                uint32_t* bytes_read, uint32_t host_context); /* 0: success */
typedef int32_t (*zrz_run_write)(uint16_t stream, const void* buffer, uint32_t position,
                                 uint32_t count, uint32_t host_context); /* 0: success */
typedef int32_t (*zrz_run_progress)(int16_t percent);                    /* 0: go on, else stop */
typedef uint16_t (*zrz_run_open)(const char* name);                      /* stream id, 0: failure */
typedef int32_t (*zrz_run_size)(uint16_t stream);
typedef uint16_t (*zrz_run_create_temp)(uint32_t size_hint); /* stream id, 0: failure */
typedef void (*zrz_run_release)(uint16_t stream);
typedef int32_t (*zrz_run_exists)(const char* name); /* 0: exists; never called */

enum { ZRZ_RUN_CAPABILITIES = 0x1F }; /* every one of these bits must be set */

typedef struct FilterRunRecord {
  uint16_t capability_flags;
  uint16_t reserved;
  zrz_run_read run_read;
  zrz_run_write run_write;
  zrz_run_progress run_progress;
  zrz_run_open run_open;
  zrz_run_size run_size;
  zrz_run_create_temp run_create_temp;
  zrz_run_release run_release;
  zrz_run_exists run_exists;
  uint32_t host_context; /* passed back to run_read and run_write */
} FilterRunRecord;

/* Ordinal 2. Fills the fields the request flags ask for; the blocks belong
 * to the host until FILTERCLEANUP. */
ZRZ_API void FILTERGETDESCRIPTOR(FilterDescriptor* descriptor);
/* Ordinal 3. Frees what FILTERGETDESCRIPTOR gave, for the same flags. */
ZRZ_API void FILTERCLEANUP(FilterDescriptor* descriptor);
/* Ordinal 4. -1 when the record lacks a capability or nothing could be set
 * up (or another conversion runs in the library's shared data); 0 success;
 * a result code; 1 when run_progress asked to stop; or the nonzero status
 * that run_read or run_write returned. */
ZRZ_API int32_t FILTERRUN(const FilterRunRecord* record, const char* output_path,
                          const char* format_name);

/* ---- Information queries.
 * 1: number of formats; 2: longest text (param 0) or size of the query-5
 * block (param not 0); 3, 4: description / version code of format param
 * into buffer; 5: all of them into the global block param; 6: name text;
 * 7: version number; 8: choose language param; 9: file-name extension
 * param into buffer. Any other query: 0. */
ZRZ_API int16_t XNVGETINFO(int16_t query, int16_t param, char* buffer);

/* A worksheet record numbers rows 0 to 65535: rows of the document past the
 * 65,536th are never written (the conversion reads on to the end and gives
 * 12). Returns how many such rows holding cells the conversion that last
 * ended in the calling thread left out (a file conversion or FILTERRUN call,
 * or the PUTXNVTEMPBLOCK that ended a streamed one); 0 when none. */
ZRZ_API uint32_t ZRZ_RowsNotWritten(void);

/* A short English text for a result code of the calls above, as
 * zrz_error_message() gives one for a zrz_error: 0 "the conversion
 * succeeded", 12 "... with warnings", 2, 3, 4, 8, 10, 13, -1 (a busy
 * library); "unknown" for any other value. Static, never NULL. The system's
 * reason for a file that cannot be opened or written is not kept for these
 * calls (a host's file functions may have it). */
ZRZ_API const char* zrz_result_message(int32_t code);

/* ---- Global memory handles ----------------------------------------------
 * 16-bit handles to movable blocks, as a host allocator must return them.
 * Flags are accepted for compatibility; blocks are always zero-filled. */
ZRZ_API uint16_t ZRZ_GlobalAlloc(uint16_t flags, uint32_t size);
ZRZ_API void* ZRZ_GlobalLock(uint16_t handle);
ZRZ_API int16_t ZRZ_GlobalUnlock(uint16_t handle);
/* Returns 0 on success, the handle itself when it is not a live handle. */
ZRZ_API uint16_t ZRZ_GlobalFree(uint16_t handle);
ZRZ_API uint32_t ZRZ_GlobalSize(uint16_t handle);

#ifdef __cplusplus
}
#endif

#endif /* ZRZ20T_H */
