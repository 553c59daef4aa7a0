/*
 * zrz20t.h - public interface of the ZRZ20T export filter.
 *
 * The filter turns a document in the "XNV Intermediate Format" into a
 * Lotus 1-2-3 worksheet (WKS/WK1 record structure). Hosts call the entry
 * points below; every call that converts runs the conversion in an instance
 * of its own, so several hosts (threads) may convert at the same time.
 *
 * Result codes (int16_t): 0 success, 12 success with warnings,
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

/* Progress callback: receives the progress in percent (0 to 100); answering
 * -1 stops the conversion with result code 13, any other value goes on. */
typedef int16_t (*zrz_progress_callback)(int16_t percent);

/* Replacement for the global allocator: same arguments as ZRZ_GlobalAlloc,
 * returns a global memory handle or 0 on failure. */
typedef uint16_t (*zrz_host_allocator)(uint16_t flags, uint32_t size);

/* Host file-service table: an array of up to eight function pointers in the
 * slot order below, ended by a null entry. Each entry is stored as a
 * zrz_host_function and cast to its slot's type. A null slot makes that one
 * operation fall through to the filter's own file functions. */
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
 * option "/DT" is given. */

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
