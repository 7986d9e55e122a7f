/*
 * dedoda.h - client library for Orvix PCI video boards (the kx_ API).
 *
 * Usable from C99 and C++. Every call returns an error code (KX_OK or a
 * KX_ERROR_* code) unless it is a name or parser function, and delivers its
 * results through pointer arguments. A handle comes from kx_open/kx_openex
 * and belongs to the caller until kx_close.
 */
#ifndef DEDODA_H
#define DEDODA_H

#include <stdint.h>

#if defined(DEDODA_BUILDING_LIBRARY)
#define KX_API __attribute__((visibility("default")))
#else
#define KX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* General                                                             */
/* ------------------------------------------------------------------ */

#define KX_OK 0
#define KX_ACTIVE (-1)

/* The library's own version 4.4.0.0, in driver form (fix, major, minor,
 * patch from bit 24 down). */
#define KX_LIBRARY_VERSION 0x00040400

/* Request codes of the driver's request records. */
#define KX_OPEN_REQUEST 15
#define KX_DEBUG_REQUEST 18
#define KX_STATUS_REQUEST 21
#define KX_STATUS2_REQUEST 26
#define KX_STATUS3_REQUEST 42
#define KX_STATUS4_REQUEST 17
#define KX_BLOCK_READ_REQUEST 38
#define KX_TRACE_REQUEST 39
#define KX_VERSION_REQUEST 63
#define KX_RASTER_REQUEST 64
#define KX_QUERY_REQUEST 74
#define KX_FLASH_PROGRAM_REQUEST 78
#define KX_WINDOW_REQUEST 79
#define KX_FIRMWARE_REQUEST 96
#define KX_MONITOR_REQUEST 99
#define KX_INFO_REQUEST 100
#define KX_HWVERIFY_REQUEST 108
#define KX_RTC_REQUEST 128

/* Mark carried in the magic word of every request record. */
#define KX_RECORD_MAGIC 0x2BC3

/* ------------------------------------------------------------------ */
/* Error codes                                                         */
/* ------------------------------------------------------------------ */
/* @@ERRORS@@ */

/* ------------------------------------------------------------------ */
/* Query codes                                                         */
/* ------------------------------------------------------------------ */
/* @@QUERIES@@ */

/* ------------------------------------------------------------------ */
/* Option, master, VTR slave, matrix and matrix type codes             */
/* ------------------------------------------------------------------ */
/* @@OPTIONS@@ */

/* ------------------------------------------------------------------ */
/* Device types and link speeds                                        */
/* ------------------------------------------------------------------ */
/* @@DEVTYPES@@ */

/* ------------------------------------------------------------------ */
/* Video mode word                                                     */
/* ------------------------------------------------------------------ */
/* Fields of the video mode word (the value of KX_OPTION_VIDEOMODE). */
#define KX_MODE_RASTERMASK 0x00001FFF         /* raster id, bits 0..12 */
#define KX_MODE_RASTER_1001 0x00001000        /* 1000/1001-rate variant */
#define KX_MODE_PACKED 0x00004000             /* "PACKED" */
#define KX_MODE_COLORMASK 0x001F0000          /* colour mode, bits 16..20 */
#define KX_MODE_AUDIOMASK 0x00E00000          /* audio channels, bits 21..23 */
#define KX_MODE_NBITMASK 0x3B000000           /* bit depth: bits 24,25,27,28,29 */
#define KX_MODE_AUDIOBITS_16 0x04000000       /* 16-bit audio samples ("16") */
#define KX_MODE_STORAGE_FRAME 0x40000000      /* "FRAME" (clear: "FIELD") */
#define KX_MODE_STORAGE_BOTTOM2TOP (-0x7FFFFFFF - 1) /* bit 31, "BOTTOM2TOP" */

/* ------------------------------------------------------------------ */
/* I/O mode word                                                       */
/* ------------------------------------------------------------------ */
/* Fields of the I/O mode word (the value of KX_OPTION_IOMODE). */
#define KX_IOMODE_MASK 0x000000FF          /* I/O mode code, bits 0..7 */
#define KX_IOMODE_SECOND 0x00008000        /* bits 8..14 hold a second code */
#define KX_IOMODE_RANGE_HEAD 0x00010000    /* "HEAD" */
#define KX_IOMODE_RANGE_FULL 0x00020000    /* "FULL" */
#define KX_IOMODE_STANDARD_601 0x00040000  /* "601" */
#define KX_IOMODE_STANDARD_274 0x00080000  /* "274" */
#define KX_IOMODE_CLIP 0x01000000          /* "CLIP" */

/* I/O mode codes (bits 0..7 of the I/O mode word). */
#define KX_IOMODE_YUV422 0
#define KX_IOMODE_RGB 1
#define KX_IOMODE_YUV444 2
#define KX_IOMODE_YUV422A 3
#define KX_IOMODE_RGBA 4
#define KX_IOMODE_YUV444A 5
#define KX_IOMODE_RGBA_SHIFT2 6
#define KX_IOMODE_YUV422_12 7
#define KX_IOMODE_YUV444_12 8
#define KX_IOMODE_RGB_12 9
#define KX_IOMODE_YUV422STEREO 10
#define KX_IOMODE_XYZ 11
#define KX_IOMODE_RGB_8 12
#define KX_IOMODE_XYZ_12 13
#define KX_IOMODE_YCC422 14
#define KX_IOMODE_YCC 15
#define KX_IOMODE_YCC_12 16
#define KX_IOMODE_RGBA_8 17
#define KX_IOMODE_YUV422A_12 18

/* ------------------------------------------------------------------ */
/* Types                                                               */
/* ------------------------------------------------------------------ */

/* Opaque board handle; its first member is the 32-bit magic word. */
typedef struct kx_handle kx_handle;

/* The 144-byte version record of kx_version_status. */
typedef struct kx_version {
  int version;
  int flags;
  int beta;
  int date;
  int time;
  int devices;
  int modules;
  char comment[64];
  char name[52];
} kx_version;

/* ------------------------------------------------------------------ */
/* Handle, open, close                                                 */
/* ------------------------------------------------------------------ */
KX_API int kx_openex(kx_handle **pkx, const char *setup, int openprogram,
                     int opentype, int timeout, int spare);
KX_API kx_handle *kx_open(const char *setup);
KX_API int kx_close(kx_handle *kx);

/* ------------------------------------------------------------------ */
/* Transport                                                           */
/* ------------------------------------------------------------------ */
KX_API int kx_driver_request(kx_handle *kx, int code, void *record);
KX_API int kx_sleep(kx_handle *kx, int microseconds);
KX_API int kx_window_attach(kx_handle *kx, int a, int b, int c);
KX_API int kx_window_detach(kx_handle *kx, int a, int b, int c);
KX_API int kx_window_address(kx_handle *kx, int offset, uintptr_t *address);
/* @@TRANSPORT@@ */

/* ------------------------------------------------------------------ */
/* Queries, status, versions                                           */
/* ------------------------------------------------------------------ */
KX_API int kx_query(kx_handle *kx, int code, int parameter, int *presult);
KX_API int kx_status(kx_handle *kx, int *record /* 64 words */);
KX_API int kx_version_status(kx_handle *kx, kx_version *record,
                             int versionsize, int deviceid, int moduleid,
                             int spare);
KX_API int kx_version_check(kx_handle *kx, int major, int minor, int patch,
                            int fix);
KX_API int kx_version_text(kx_handle *kx, char *version, char *build);
KX_API int kx_firmware_version(kx_handle *kx, char *current, int currentsize,
                               char *recommended, int recommendedsize);
KX_API int kx_firmware_check(kx_handle *kx, char *message, int messagesize);

/* ------------------------------------------------------------------ */
/* Errors, trace, timecode                                             */
/* ------------------------------------------------------------------ */
KX_API const char *kx_geterrortext(kx_handle *kx, int code);
KX_API int kx_errorprint(kx_handle *kx, int code);
KX_API void kx_trace(kx_handle *kx, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
KX_API int kx_timecode_format(kx_handle *kx, int timecode, char *buffer);
KX_API int kx_timecode_parse(kx_handle *kx, const char *text, int *timecode);

/* ------------------------------------------------------------------ */
/* Other device information                                            */
/* ------------------------------------------------------------------ */
KX_API int kx_hwverify(kx_handle *kx, int *result /* 6 words */);
KX_API int kx_raster_status(kx_handle *kx, int rasterid, void *raster,
                            int rastersize, int *nrasters, int spare);
KX_API int kx_monitorinfo(kx_handle *kx, int selector, void *buffer,
                          int buffersize);
KX_API int kx_realtimeclock(kx_handle *kx, int spare, int *clock /* 16 words */,
                            int parameter);
KX_API int kx_block_status(kx_handle *kx, int *first /* 35 */,
                           int *second /* 35 */);
KX_API int kx_read_blocks(kx_handle *kx, void *buffer, int length, int *count);
KX_API int kx_read_blocks_selector(kx_handle *kx, int selector, void *buffer,
                                   int length, int *count);
KX_API int kx_debug(kx_handle *kx, int subcommand, int value1, int value2,
                    int *result);
KX_API int kx_debug_text(kx_handle *kx, const char *text);
KX_API int kx_debug_signal(kx_handle *kx);
KX_API int kx_decode_sample_code(const void *data, int samples, int pairs);
KX_API int kx_decode_line_code(const void *line, int index);
/* @@INFO@@ */

/* ------------------------------------------------------------------ */
/* Code names                                                          */
/* ------------------------------------------------------------------ */
KX_API const char *kx_master_name(int code);
KX_API const char *kx_query_name(int code);
KX_API const char *kx_option_name(int code);
KX_API const char *kx_vtrslave_name(int code);
KX_API const char *kx_matrix_name(int code);
KX_API const char *kx_matrixtype_name(int code);

/* ------------------------------------------------------------------ */
/* Device and value names                                              */
/* ------------------------------------------------------------------ */
KX_API const char *kx_query_value_name(kx_handle *kx, int query, int value);
KX_API const char *kx_option_value_name(kx_handle *kx, int option, int value);
KX_API const char *kx_devtype_name(int code);
KX_API const char *kx_iospeed_name(int code);
KX_API int kx_iospeed_parse(const char *text);
KX_API const char *kx_connection_name(int word);
KX_API const char *kx_render_sharing_name(int code);
KX_API const char *kx_audioinput_name(int code);
KX_API int kx_audioinput_parse(const char *text);
KX_API const char *kx_audiochannels_name(int word);
KX_API int kx_audiochannels_parse(const char *text);
KX_API const char *kx_audiofreq_name(int hertz);
KX_API int kx_audiofreq_parse(const char *text);

/* ------------------------------------------------------------------ */
/* Video mode, sync and I/O mode texts                                 */
/* ------------------------------------------------------------------ */
KX_API int kx_videomode_parse(const char *text, int start);
KX_API const char *kx_raster_name(int word);
KX_API const char *kx_colormode_name(int word);
KX_API const char *kx_nbits_name(int word);
KX_API int kx_syncmode_parse(const char *text, const char *second);
KX_API void kx_syncmode_format(int word, char *buffer);
KX_API const char *kx_syncsource_name(int word);
KX_API int kx_syncout_parse(int count, const char *const *words);
KX_API void kx_syncout_format(int word, char *buffer);
KX_API int kx_analog_format(int word, char *buffer);
KX_API int kx_vtrstatus_format(char *buffer, int ignored, int word);
KX_API const char *kx_opmode_name(int code);
KX_API void kx_tracks_format(int word, char *buffer);
KX_API int kx_tracks_parse(const char *letters);
KX_API int kx_iomode_parse(const char *text, int start);
KX_API void kx_iomode_format(int word, char *buffer);
KX_API const char *kx_iomode_name(int word);
KX_API const char *kx_iomode_range_suffix(int word);
KX_API const char *kx_iomode_standard_suffix(int word);
KX_API const char *kx_iomode_clip_suffix(int word);

#ifdef __cplusplus
}
#endif

#endif /* DEDODA_H */
