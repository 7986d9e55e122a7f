/**
 * @file dedoda.h
 * @brief libdedoda, the client library for Orvix PCI video boards (the kx_ API).
 *
 * Usable from C99 and C++. Link with `pkg-config --libs dedoda` or the CMake
 * target `dedoda::dedoda`.
 *
 * - **Results.** The calls that take a handle return an error code: #KX_OK
 *   or a positive `KX_ERROR_*` code (kx_geterrortext() gives its text), and
 *   deliver their results through pointer arguments. A null handle gives
 *   #KX_ERROR_KXNULL, a pointer to memory that holds no open handle (zeroed
 *   memory, for example) #KX_ERROR_KXMAGIC; nothing is written then. The
 *   exceptions: kx_open() returns the new handle (or NULL); the text
 *   functions kx_geterrortext(), kx_errortext(), kx_query_value_name() and
 *   kx_option_value_name() return a constant text; kx_errorprint() returns
 *   the number of characters written; kx_trace() returns nothing. The name,
 *   parser and formatter functions take no handle and return a text, the
 *   parsed value or nothing; each function says what it returns.
 * - **Handles.** A handle comes from kx_open() or kx_openex() and belongs to
 *   the caller until kx_close().
 * - **Board traffic.** "Sends request N" means the call sends one request
 *   record to the board's driver (or to the simulator that stands in for it)
 *   through kx_driver_request() and returns its status. A driver that
 *   answers #KX_ERROR_SLEEPING is asked again, up to 150 times 100 ms apart.
 *   Calls not marked so never reach the board.
 * - **Threads.** The calls that take a handle may be used from several
 *   threads on one handle at once; each request holds one of the handle's
 *   request slots for its duration. A handle must not be closed while another
 *   thread still uses it. The name, parser and formatter functions keep no
 *   state and are reentrant.
 * - **Trace.** When the driver's open reply sets trace flags, calls write a
 *   trace line about themselves (failing calls, or every call when the flags
 *   hold 2) to the debug output (see `KX_DEBUG_OUTPUT`) and to the driver's
 *   log.
 * - **Texts.** Name functions return constant, NUL-terminated texts in static
 *   storage: never null, never to be changed or freed. Formatters write into a
 *   caller's buffer of the stated minimum size and accept a null buffer by
 *   writing nothing. Parsers compare whole words, case-sensitively, and
 *   accept a null text as an unknown one.
 */
#ifndef DEDODA_H
#define DEDODA_H

#include <stdint.h>

/* Exported from the library; on Windows imported from dedoda.dll unless the
 * caller links the library's objects statically (DEDODA_STATIC). */
#if defined(_WIN32)
#if defined(DEDODA_BUILDING_LIBRARY)
#define KX_API __declspec(dllexport)
#elif defined(DEDODA_STATIC)
#define KX_API
#else
#define KX_API __declspec(dllimport)
#endif
#elif defined(DEDODA_BUILDING_LIBRARY)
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

#define KX_OK     0    /**< Success. */
#define KX_ACTIVE (-1) /**< A request is still in flight (kx_driver_post()). */

/** The library's own version 4.4.0.0, in driver form (fix, major, minor,
 *  patch from bit 24 down). */
#define KX_LIBRARY_VERSION 0x00040400

/** @name Request codes
 *  Codes of the driver's request records, for kx_driver_request().
 *  @{ */
#define KX_OPEN_REQUEST          15 /**< Request code of a driver request record. */
#define KX_DEBUG_REQUEST         18
#define KX_STATUS_REQUEST        21
#define KX_STATUS2_REQUEST       26
#define KX_STATUS3_REQUEST       42
#define KX_STATUS4_REQUEST       17
#define KX_BLOCK_READ_REQUEST    38
#define KX_TRACE_REQUEST         39
#define KX_VERSION_REQUEST       63
#define KX_RASTER_REQUEST        64
#define KX_QUERY_REQUEST         74
#define KX_FLASH_PROGRAM_REQUEST 78
#define KX_WINDOW_REQUEST        79
#define KX_FIRMWARE_REQUEST      96
#define KX_MONITOR_REQUEST       99
#define KX_INFO_REQUEST          100
#define KX_HWVERIFY_REQUEST      108
#define KX_RTC_REQUEST           128
/** @} */

/** Mark carried in the magic word (offset 4) of every request record. */
#define KX_RECORD_MAGIC 0x2BC3

/* ------------------------------------------------------------------ */
/* Error codes                                                         */
/* ------------------------------------------------------------------ */
/** @name Error codes
 *  Positive error codes; #KX_OK and #KX_ACTIVE are above. Numbers without a
 *  constant (50, 129 to 136, ...) are unassigned. kx_geterrortext() gives
 *  the constant's name, a full stop, a blank and the sentence beside it
 *  (the build reads them from here: one line per code).
 *  @{ */
/* clang-format off */
#define KX_ERROR_PARAMETER                        1 /**< Parameter error. */
#define KX_ERROR_MALLOC                           2 /**< Memory allocation failed. */
#define KX_ERROR_NOTIMPLEMENTED                   3 /**< A not implemented function was called. */
#define KX_ERROR_BUFFERSIZE                       4 /**< Buffer too small. */
#define KX_ERROR_NOTEXTSYNC                       5 /**< No external sync signal detected. */
#define KX_ERROR_VIDEOMODE                        6 /**< The video mode is not valid or not supported. */
#define KX_ERROR_FILEOPEN                         7 /**< A file could not be opened. */
#define KX_ERROR_FILECREATE                       8 /**< A file could not be created. */
#define KX_ERROR_DATALOST                         9 /**< Data was lost during the transfer. */
#define KX_ERROR_KXNULL                           10 /**< Invalid KX handle. */
#define KX_ERROR_KXMAGIC                          11 /**< Invalid KX magic number. */
#define KX_ERROR_FILEREAD                         12 /**< Reading from a file failed. */
#define KX_ERROR_FILEWRITE                        13 /**< Writing to a file failed. */
#define KX_ERROR_FILECLOSE                        14 /**< Closing a file failed. */
#define KX_ERROR_FILEDIRECT                       15 /**< Unbuffered access to a file failed. */
#define KX_ERROR_FILESEEK                         16 /**< Seeking in a file failed. */
#define KX_ERROR_FILETRUNCATE                     17 /**< Truncating a file failed. */
#define KX_ERROR_KXJ_FRAMENR                      18 /**< The frame number is out of range. */
#define KX_ERROR_KXJ_NULL                         19 /**< Invalid frame handle. */
#define KX_ERROR_SCSI                             20 /**< A SCSI operation failed. */
#define KX_ERROR_TIMECODE                         21 /**< Invalid timecode. */
#define KX_ERROR_MASTER                           22 /**< A master control operation failed. */
#define KX_ERROR_MEM_NULL                         23 /**< Invalid memory pointer. */
#define KX_ERROR_MEM_BUFFERSIZE                   24 /**< The memory buffer is too small. */
#define KX_ERROR_VIDEOPAGE                        25 /**< Invalid video page. */
#define KX_ERROR_TRANSFER                         26 /**< A transfer failed. */
#define KX_ERROR_NOCARRIER                        27 /**< No carrier on the video input. */
#define KX_ERROR_NOGENLOCK                        28 /**< The genlock signal is missing. */
#define KX_ERROR_NODRAM                           29 /**< No video memory available. */
#define KX_ERROR_FIRMWARE                         30 /**< The firmware version is wrong. */
#define KX_ERROR_QUANTLOSS                        31 /**< Quantisation loss detected. */
#define KX_ERROR_RECORD                           32 /**< Recording failed. */
#define KX_ERROR_SLAVE                            33 /**< A slave device failed. */
#define KX_ERROR_DISKFORMAT                       34 /**< The disk format is not valid. */
#define KX_ERROR_PROGRAM                          35 /**< Illegal internal state. */
#define KX_ERROR_TIMELINE                         36 /**< A timeline operation failed. */
#define KX_ERROR_SCSIDEVICE                       37 /**< A SCSI device is missing or not valid. */
#define KX_ERROR_SCSIWRITE                        38 /**< A SCSI write failed. */
#define KX_ERROR_SCSIREAD                         39 /**< A SCSI read failed. */
#define KX_ERROR_DTM_TIMEOUT                      40 /**< A timeout occurred during a memory transfer. */
#define KX_ERROR_NOTSUPPORTED                     41 /**< The operation is not supported. */
#define KX_ERROR_CLIP_NOTFOUND                    42 /**< The clip could not be found. */
#define KX_ERROR_CLIP_NAMEEXISTS                  43 /**< A clip with this name already exists. */
#define KX_ERROR_CLIP_NOENTRY                     44 /**< No free clip entry is left. */
#define KX_ERROR_CLIP_OVERLAP                     45 /**< The clip overlaps another clip. */
#define KX_ERROR_CLIPDIR_NOTFOUND                 46 /**< The clip directory could not be found. */
#define KX_ERROR_CLIPDIR_NAMEEXISTS               47 /**< A clip directory with this name already exists. */
#define KX_ERROR_CLIPDIR_NOENTRY                  48 /**< No free clip directory entry is left. */
#define KX_ERROR_CLIPDIR_OVERLAP                  49 /**< The clip directory overlaps another clip directory. */
#define KX_ERROR_FRAME_NOACCESS                   51 /**< The frame cannot be accessed. */
#define KX_ERROR_PATTITION_NOENTRY                52 /**< No free partition entry is left. */
#define KX_ERROR_PARTITION_NOSPACE                53 /**< There is not enough space for the partition. */
#define KX_ERROR_PARTITION_NOTLAST                54 /**< Only the last partition can be changed. */
#define KX_ERROR_PARTITION_NOTFOUND               55 /**< The partition could not be found. */
#define KX_ERROR_PARTITION_INVALID                56 /**< The partition is not valid. */
#define KX_ERROR_AUDIO_SEGMENT                    57 /**< Invalid audio segment. */
#define KX_ERROR_POLL_TASK_ACTIVE                 58 /**< The poll task is still active. */
#define KX_ERROR_HARDWARELOAD                     59 /**< Loading the hardware configuration failed. */
#define KX_ERROR_CLIPDIR_NOTEMPTY                 60 /**< The clip directory is not empty. */
#define KX_ERROR_DISABLED                         61 /**< The function is disabled. */
#define KX_ERROR_WRONG_HARDWARE                   62 /**< Wrong hardware for operation. */
#define KX_ERROR_SYNCMODE                         63 /**< The sync mode is not valid or not supported. */
#define KX_ERROR_IOMODE                           64 /**< The I/O mode is not valid or not supported. */
#define KX_ERROR_VIDEO_RASTER_TABLE               65 /**< The video raster table is not valid. */
#define KX_ERROR_VIDEO_RASTER_FILE                66 /**< The video raster file is not valid. */
#define KX_ERROR_SYNC_CALCULATION                 67 /**< The sync timing could not be calculated. */
#define KX_ERROR_SYNC_OUTPUT                      68 /**< The sync output setting is not valid. */
#define KX_ERROR_FLASH_ERASETIMEOUT               69 /**< A timeout during the erase of the flash appeared. */
#define KX_ERROR_FLASH_VERIFY                     70 /**< Verify of the flash after programming failed. */
#define KX_ERROR_EPLD_MAGIC                       71 /**< An EPLD with the wrong magic number detected. */
#define KX_ERROR_EPLD_PRODUCT                     72 /**< An EPLD from the wrong device detected. */
#define KX_ERROR_EPLD_CHIP                        73 /**< An EPLD with the wrong chip ID detected. */
#define KX_ERROR_EPLD_VERSION                     74 /**< An EPLD with the wrong version detected. */
#define KX_ERROR_NOTREADY                         75 /**< The device is not ready. */
#define KX_ERROR_NOTDEBUGDRIVER                   76 /**< This function needs the debug driver. */
#define KX_ERROR_DRIVER_CONNECTIRQ                77 /**< The driver could not connect its interrupt. */
#define KX_ERROR_DRIVER_MAPIOSPACE                78 /**< The driver could not map the I/O space. */
#define KX_ERROR_DRIVER_RESOURCES                 79 /**< The driver did not get its hardware resources. */
#define KX_ERROR_DRIVER_MALLOC                    80 /**< Memory allocation in the driver failed. */
#define KX_ERROR_VSYNCPASSED                      81 /**< The requested vertical sync has already passed. */
#define KX_ERROR_VSYNCFUTURE                      82 /**< The requested vertical sync is too far in the future. */
#define KX_ERROR_IOCTL_FAILED                     83 /**< An ioctl operation failed. */
#define KX_ERROR_FIFO_TIMEOUT                     84 /**< A timeout occurred in the FIFO. */
#define KX_ERROR_FIFO_PUTBUFFER                   85 /**< The FIFO could not take the buffer. */
#define KX_ERROR_SAMPLINGFREQ                     86 /**< The audio sampling frequency is not valid. */
#define KX_ERROR_MMAPFAILED                       87 /**< Mapping memory failed. */
#define KX_ERROR_TIMEOUT                          88 /**< Operation timed out. */
#define KX_ERROR_CANCELED                         89 /**< The operation was canceled. */
#define KX_ERROR_UNKNOWNFLASH                     90 /**< This flash chip is not supported by the software. */
#define KX_ERROR_WRONG_COLORMODE                  91 /**< Wrong color mode for operation. */
#define KX_ERROR_DRIVER_HWPATH                    92 /**< The driver found a fault in the hardware data path. */
#define KX_ERROR_DISPLAYONLY                      93 /**< The device can only display. */
#define KX_ERROR_VTR_OFFLINE                      94 /**< The VTR is offline. */
#define KX_ERROR_VTR_LOCAL                        95 /**< The VTR is in local mode. */
#define KX_ERROR_VTR_SERIAL                       96 /**< Serial communication with the VTR failed. */
#define KX_ERROR_VTR_NAK                          97 /**< The VTR did not acknowledge the command. */
#define KX_ERROR_VTR_GOTOERROR                    98 /**< The VTR could not reach the requested position. */
#define KX_ERROR_VTR_NOSTATUS                     99 /**< The VTR sent no status. */
#define KX_ERROR_VTR_NOACK                        100 /**< The VTR sent no acknowledge. */
#define KX_ERROR_VTR_NOTIMECODE                   101 /**< The VTR delivers no timecode. */
#define KX_ERROR_VTR_NOTCHANGE                    102 /**< The VTR timecode does not change. */
#define KX_ERROR_VTR_TCORDER                      103 /**< The VTR timecodes are out of order. */
#define KX_ERROR_VTR_TICKORDER                    104 /**< The VTR ticks are out of order. */
#define KX_ERROR_VTR_EDIT                         105 /**< A VTR edit failed. */
#define KX_ERROR_BUFFER_NOTALIGNED                106 /**< The buffer is not aligned. */
#define KX_ERROR_BUFFER_NULL                      107 /**< The buffer is a null pointer. */
#define KX_ERROR_BUFFER_TOLARGE                   108 /**< The buffer is too large. */
#define KX_ERROR_NOTFRAMESTORAGE                  109 /**< The operation needs frame storage. */
#define KX_ERROR_NOTRUNNING                       110 /**< The operation is not running. */
#define KX_ERROR_NOHSWTRANSFER                    111 /**< Hardware transfers are not available. */
#define KX_ERROR_INPUT_VIDEO_NOSIGNAL             112 /**< No signal on the video input. */
#define KX_ERROR_INPUT_VIDEO_RASTER               113 /**< The video input has the wrong raster. */
#define KX_ERROR_INPUT_KEY_NOSIGNAL               114 /**< No signal on the key input. */
#define KX_ERROR_INPUT_KEY_RASTER                 115 /**< The key input has the wrong raster. */
#define KX_ERROR_INPUT_AUDIO_NOAESEBU             116 /**< No signal on the AES/EBU audio input. */
#define KX_ERROR_TRANSFER_NOAUDIO                 117 /**< The transfer has no audio. */
#define KX_ERROR_FLASH_ERASEVERIFY                118 /**< Verification of the flash erase failed. */
#define KX_ERROR_INPUT_AUDIO_FREQUENCY            119 /**< The audio input has the wrong frequency. */
#define KX_ERROR_INPUT_AUDIO_NOAIV                120 /**< No signal on the AIV audio input. */
#define KX_ERROR_CHECKWORD                        121 /**< A check word is wrong. */
#define KX_ERROR_CLIPDIR_NOTSELECT                122 /**< No clip directory is selected. */
#define KX_ERROR_EPLD_NOTFOUND                    123 /**< Could not find the PLD files needed to program the hardware. */
#define KX_ERROR_PARAMETER_NEGATIVE               124 /**< A parameter is negative. */
#define KX_ERROR_PARAMETER_TOLARGE                125 /**< A parameter is too large. */
#define KX_ERROR_ALREADY_RUNNING                  126 /**< The operation is already running. */
#define KX_ERROR_WRONG_OS                         127 /**< The operating system is not supported. */
#define KX_ERROR_TOMANYAUDIOCHANNELS              128 /**< Too many audio channels. */
#define KX_ERROR_CLIP_BLOCKED                     137 /**< The clip is blocked. */
#define KX_ERROR_CLIP_INVALID                     138 /**< The clip is not valid. */
#define KX_ERROR_FILEFORMAT                       139 /**< The file format is not valid. */
#define KX_ERROR_VTR_UNDEFINEDCOMMAND             140 /**< The VTR does not know the command. */
#define KX_ERROR_NOTASYNCCALL                     142 /**< The call is not asynchronous. */
#define KX_ERROR_ASYNCNOTFOUND                    143 /**< The asynchronous operation could not be found. */
#define KX_ERROR_OBSOLETE                         146 /**< The function is obsolete. */
#define KX_ERROR_DRIVER_MISMATCH                  147 /**< Driver and library version mismatch. */
#define KX_ERROR_TOLERANCE                        148 /**< The value is out of tolerance. */
#define KX_ERROR_NOTAVAILABLE                     149 /**< The function is not available. */
#define KX_ERROR_DATARATE                         150 /**< The data rate is too high. */
#define KX_ERROR_WRONGMODE                        151 /**< Wrong mode for operation. */
#define KX_ERROR_FIFOOPENED                       152 /**< This command cannot be done while the FIFO is open. */
#define KX_ERROR_NOINPUTANDOUTPUT                 153 /**< Input and output cannot be used at the same time. */
#define KX_ERROR_FIFOCLOSED                       154 /**< This command cannot be done while the FIFO is closed. */
#define KX_ERROR_ALREADY_OPENED                   155 /**< Already opened. */
#define KX_ERROR_ALREADY_CLOSED                   156 /**< Already closed. */
#define KX_ERROR_ANCONSWITCHINGLINE               157 /**< Ancillary data on the switching line is not allowed. */
#define KX_ERROR_WRONG_BITDEPTH                   158 /**< Wrong bit depth for operation. */
#define KX_ERROR_NOTFORDDR                        159 /**< This operation is not available for DDR. */
#define KX_ERROR_KXOPENSTRING                     160 /**< There is a syntax error in the kx_open() string. */
#define KX_ERROR_DEVICEINUSE                      161 /**< The device is in use. */
#define KX_ERROR_DEVICENOTFOUND                   162 /**< The device could not be found. */
#define KX_ERROR_FLASH_WRITE                      163 /**< Flash write failed. */
#define KX_ERROR_CLIP_NOTCREATED                  164 /**< The clip could not be created. */
#define KX_ERROR_CLIP_TOOBIG                      165 /**< The clip is too big. */
#define KX_ERROR_INTERNALMAGIC                    166 /**< An internal library check failed. */
#define KX_ERROR_OPENTYPE                         167 /**< The open type is not valid. */
#define KX_ERROR_DRIVER_MEMORY                    168 /**< The driver has not enough memory. */
#define KX_ERROR_DRIVER_MEMORYMATCH               169 /**< The driver memory does not match the board. */
#define KX_ERROR_CLIP_PROTECTED                   170 /**< The clip is protected. */
#define KX_ERROR_SYNCDELAY                        171 /**< The sync delay is not valid. */
#define KX_ERROR_DRIVER_BADPCIMAPPING             172 /**< The driver found a bad PCI mapping. */
#define KX_ERROR_SERIALNUMBER                     176 /**< Missing serial number. */
#define KX_ERROR_FILEEXISTS                       177 /**< The file already exists. */
#define KX_ERROR_DIRCREATE                        178 /**< A directory could not be created. */
#define KX_ERROR_USERNOTALLOWED                   179 /**< The user is not allowed to do this. */
#define KX_ERROR_MALLOC_FRAGMENTED                183 /**< Memory allocation failed because memory is fragmented. */
#define KX_ERROR_HIGH_MEMORY                      184 /**< High memory cannot be used. */
#define KX_ERROR_INPUT_VIDEO_DETECTING            186 /**< The video input is still being detected. */
#define KX_ERROR_WRONG_PCISPEED                   189 /**< The PCI bus speed is wrong. */
#define KX_ERROR_FIFO_STOPPED                     190 /**< The FIFO is stopped. */
#define KX_ERROR_INF_MISMATCH                     194 /**< The driver installation file does not match the driver. */
#define KX_ERROR_SYNC_MISSING                     195 /**< The sync signal is missing. */
#define KX_ERROR_JACK_INVALID                     196 /**< The jack is not valid. */
#define KX_ERROR_JACK_ASSIGNMENT                  197 /**< The jack assignment is not valid. */
#define KX_ERROR_JACK_NOTASSIGNED                 198 /**< The jack is not assigned. */
#define KX_ERROR_JPEG2K_CODESTREAM                199 /**< The JPEG 2000 codestream is not valid. */
#define KX_ERROR_NODATA                           200 /**< No data available. */
#define KX_ERROR_JACK_NOBYPASS                    201 /**< The jack has no bypass. */
#define KX_ERROR_VERSION                          202 /**< Version mismatch detected. */
#define KX_ERROR_VOLTAGE_TOOLOW                   203 /**< A voltage is too low. */
#define KX_ERROR_VOLTAGE_TOOHIGH                  204 /**< A voltage is too high. */
#define KX_ERROR_FANSPEED                         205 /**< The fan speed is wrong. */
#define KX_ERROR_TEMPERATURE                      206 /**< The temperature is out of range. */
#define KX_ERROR_IOCHANNEL_INVALID                208 /**< The I/O channel is not valid. */
#define KX_ERROR_DRIVER_MAPPEDSIZE                209 /**< The driver's mapped memory is too small. */
#define KX_ERROR_MULTICHANNEL_RASTER              212 /**< The raster is not allowed in multichannel mode. */
#define KX_ERROR_DRIVER_HWCHECK                   215 /**< The driver's hardware check failed. */
#define KX_ERROR_DRIVER_MEMORYINIT                216 /**< The driver could not initialise the board memory. */
#define KX_ERROR_SLEEPING                         219 /**< Driver is still in sleep mode. Please reopen video board. */
#define KX_ERROR_MISSING_SLAVE_TASK               222 /**< The slave task is missing. */
#define KX_ERROR_RESOURCENOTAVAILABLE             223 /**< The resource is not available. */
#define KX_ERROR_WRONGMODE_QUADMODE_DUALLINK_1GB5 224 /**< Quad mode with dual link at 1.5 Gbit is not supported. */
#define KX_ERROR_JPEG2K_DECODE                    225 /**< JPEG 2000 decoding failed. */
#define KX_ERROR_WRONG_TIME                       226 /**< Illegal time detected. */
#define KX_ERROR_DIRECT_NULL                      227 /**< Invalid Direct API handle. */
#define KX_ERROR_DIRECT_INVALID                   228 /**< The Direct API instance is not valid. */
#define KX_ERROR_DIRECT_BUFFER_INDEX              229 /**< The Direct API buffer index is not valid. */
#define KX_ERROR_DIRECT_BUFFER_ALREADY_BOUND      230 /**< The Direct API buffer is already bound. */
#define KX_ERROR_DIRECT_BUFFER_NOT_BOUND          231 /**< The Direct API buffer is not bound. */
#define KX_ERROR_DIRECT_BUFFER_SYNC               232 /**< The Direct API buffer could not be synchronised. */
#define KX_ERROR_DIRECT_TIMECODE_ALREADY_BOUND    233 /**< The Direct API timecode is already bound. */
#define KX_ERROR_DIRECT_TIMECODE_NOT_BOUND        234 /**< The Direct API timecode is not bound. */
#define KX_ERROR_DIRECT_TEXTURE_INVALID           235 /**< The Direct API texture is not valid. */
#define KX_ERROR_DIRECT_OPENED                    236 /**< This command cannot be done when a Direct API instance is open. */
#define KX_ERROR_DIRECT_CLOSED                    237 /**< This command cannot be done when a Direct API instance is closed. */
#define KX_ERROR_DIRECT_STARTED                   238 /**< This command cannot be done when a Direct API instance is started. */
#define KX_ERROR_DIRECT_STOPPED                   239 /**< This command cannot be done when a Direct API instance is stopped. */
#define KX_ERROR_DIRECT_STORAGEMODE_INVALID       240 /**< The Direct API storage mode is not valid. */
#define KX_ERROR_DIRECT_CUDA_PTR_INVALID          241 /**< The Direct API CUDA pointer is not valid. */
#define KX_ERROR_DIRECT_CUDA_ARRAY_INVALID        242 /**< The Direct API CUDA array is not valid. */
#define KX_ERROR_DIRECT_DIRECT3D_INVALID          243 /**< The Direct API Direct3D object is not valid. */
#define KX_ERROR_WRONGMODE_ROUTING                244 /**< Wrong routing mode for operation. */
#define KX_ERROR_WRONGMODE_MULTICHANNEL           245 /**< Wrong multichannel mode for operation. */
#define KX_ERROR_DIRECT_ANC_ALREADY_BOUND         246 /**< The Direct API ancillary data is already bound. */
#define KX_ERROR_VIDEOINIT                        247 /**< The video initialisation failed. */
#define KX_ERROR_DEVICELOST                       248 /**< The device was lost. */
#define KX_ERROR_JPEG2K_RATECONTROL               249 /**< JPEG 2000 rate control failed. */
#define KX_ERROR_INPUT_VIDEO_INSTABLE             250 /**< The video input signal is unstable. */
#define KX_ERROR_32BITOVERFLOW                    251 /**< A value does not fit in 32 bits. */
/* clang-format on */
/** @} */

struct kx_handle;
/** Same as kx_geterrortext(); kept for callers that use this name.
 *  @param kx    Not used (may be NULL).
 *  @param code  Error code.
 *  @return The code's text (never NULL). */
KX_API const char* kx_errortext(struct kx_handle* kx, int code);

/* ------------------------------------------------------------------ */
/* Query codes                                                         */
/* ------------------------------------------------------------------ */
/** @name Query codes
 *  Codes of kx_query(); 40, 41 and 153 are unassigned.
 *  @{ */
#define KX_QUERY_AUDIOSIZE_FROMHOST       0 /**< Query code of kx_query(); kx_query_name() names it. */
#define KX_QUERY_VERSION_DEDODA           1
#define KX_QUERY_VERSION_DRIVER           2
#define KX_QUERY_CARRIER                  3
#define KX_QUERY_ANALOG                   4
#define KX_QUERY_TICK                     5
#define KX_QUERY_VSYNCWAIT                6
#define KX_QUERY_REPEATMODE               7
#define KX_QUERY_SLOWMOTION               8
#define KX_QUERY_FASTMOTION               9
#define KX_QUERY_AUDIOMODE                10
#define KX_QUERY_LOOPMODE                 11
#define KX_QUERY_NDISKS                   12
#define KX_QUERY_DEVTYPE                  13
#define KX_QUERY_INPUTPORT                14
#define KX_QUERY_AUDIOFREQ                15
#define KX_QUERY_AUDIOBITS                16
#define KX_QUERY_TL_POSITION              17
#define KX_QUERY_HDELAY                   18
#define KX_QUERY_VDELAY                   19
#define KX_QUERY_OVERLAY                  20
#define KX_QUERY_PULLDOWN                 21
#define KX_QUERY_NCLIPDIR                 22
#define KX_QUERY_MAXCLIPS                 23
#define KX_QUERY_NCLIPS                   24
#define KX_QUERY_CLIP_SUPPORT             25
#define KX_QUERY_VALUE_AVAILABLE          26
#define KX_QUERY_DISKSETUP                27
#define KX_QUERY_AUDIO_OFFSET             28
#define KX_QUERY_OVERLAYMODE              29
#define KX_QUERY_AUDIOMUTE                30
#define KX_QUERY_DEFRAG_PROGRESS          31
#define KX_QUERY_STEREOMODE               32
#define KX_QUERY_STEREOOFFSET             33
#define KX_QUERY_DUALCHANNEL_MODE         34
#define KX_QUERY_PREREAD_OFFSET           35
#define KX_QUERY_AUDIOCHANNELS            36
#define KX_QUERY_AUDIOSIZE_TOHOST         37
#define KX_QUERY_AUDIOINPUT               38
#define KX_QUERY_INTERLACEID_STORAGE      39
#define KX_QUERY_STREAMERSIZE             42
#define KX_QUERY_AUDIOSEGMENT             43
#define KX_QUERY_LTCSOURCE                44
#define KX_QUERY_LTCOFFSET                45
#define KX_QUERY_OVERLAYTYPE              46
#define KX_QUERY_PRESET                   47
#define KX_QUERY_IOMODE                   48
#define KX_QUERY_FSTYPE                   49
#define KX_QUERY_OVERLAY_FRAMEOFFSET      50
#define KX_QUERY_SYNCMODE                 51
#define KX_QUERY_SYNCOUT                  52
#define KX_QUERY_FEATURE                  53
#define KX_QUERY_MODE_AVAILABLE           54
#define KX_QUERY_MODE_CURRENT             55
#define KX_QUERY_OUTDURINGREC             56
#define KX_QUERY_NPLAYLIST                57
#define KX_QUERY_LTCSOURCE_REC            58
#define KX_QUERY_XZOOM                    59
#define KX_QUERY_YZOOM                    60
#define KX_QUERY_XPANNING                 61
#define KX_QUERY_YPANNING                 62
#define KX_QUERY_ZOOMFLAGS                63
#define KX_QUERY_INTERLACEID_VIDEO        64
#define KX_QUERY_WORDCLOCK                65
#define KX_QUERY_SYNCOUTDELAY             66
#define KX_QUERY_AUTOPULLDOWN             67
#define KX_QUERY_LTCTIMECODE              68
#define KX_QUERY_LTCUSERBYTES             69
#define KX_QUERY_VITCTIMECODE             70
#define KX_QUERY_VITCUSERBYTES            71
#define KX_QUERY_GPI                      72
#define KX_QUERY_NOHSWTRANSFER            73
#define KX_QUERY_GAMMA                    74
#define KX_QUERY_GAMMA_RED                75
#define KX_QUERY_GAMMA_GREEN              76
#define KX_QUERY_GAMMA_BLUE               77
#define KX_QUERY_SYNCOUTVDELAY            78
#define KX_QUERY_SYNCSTATE                79
#define KX_QUERY_RASTERID                 80
#define KX_QUERY_HW_EPLDVERSION           81
#define KX_QUERY_HW_EPLDOPTIONS           82
#define KX_QUERY_HW_CARDVERSION           83
#define KX_QUERY_HW_CARDOPTIONS           84
#define KX_QUERY_PULLDOWNFPS              85
#define KX_QUERY_VITCLINE                 86
#define KX_QUERY_TEMPERATURE              87
#define KX_QUERY_GPIIN                    88
#define KX_QUERY_GPIOUT                   89
#define KX_QUERY_OUTPUTPORT               90
#define KX_QUERY_AUDIOSIZE_TICK           91
#define KX_QUERY_TCOUT_AUX                92
#define KX_QUERY_TILEFACTOR               93
#define KX_QUERY_AUDIOINERROR             94
#define KX_QUERY_VIDEOINERROR             95
#define KX_QUERY_AUDIO_SPEED_COMPENSATION 96
#define KX_QUERY_INPUTFILTER              97
#define KX_QUERY_OUTPUTFILTER             98
#define KX_QUERY_INPUTRASTER              99
#define KX_QUERY_RECORD_LINENR            100
#define KX_QUERY_DISPLAY_LINENR           101
#define KX_QUERY_GENLOCK                  102
#define KX_QUERY_FILM_TC                  103
#define KX_QUERY_FILM_UB                  104
#define KX_QUERY_PROD_TC                  105
#define KX_QUERY_PROD_UB                  106
#define KX_QUERY_VITCREADERLINE           107
#define KX_QUERY_VITCINPUTLINE            108
#define KX_QUERY_DVITC_TC                 109
#define KX_QUERY_DVITC_UB                 110
#define KX_QUERY_DLTC_TC                  111
#define KX_QUERY_DLTC_UB                  112
#define KX_QUERY_DLTC_SOURCE              113
#define KX_QUERY_DVITC_SOURCE             114
#define KX_QUERY_FILMTC_SOURCE            115
#define KX_QUERY_PRODTC_SOURCE            116
#define KX_QUERY_TIMECODE_OFFSET          117
#define KX_QUERY_TIMECODE_DROPFRAME       118
#define KX_QUERY_FREEFRAMES               119
#define KX_QUERY_INPUTRASTER_GENLOCK      120
#define KX_QUERY_VOLTAGE_1V5              121
#define KX_QUERY_VOLTAGE_2V5              122
#define KX_QUERY_VOLTAGE_3V3              123
#define KX_QUERY_VOLTAGE_5V0              124
#define KX_QUERY_VOLTAGE_12V0             125
#define KX_QUERY_SERIALNUMBER             126
#define KX_QUERY_HW_PCISPEED              127
#define KX_QUERY_HW_PCIWIDTH              128
#define KX_QUERY_AUDIO_AIVCHANNELS        129
#define KX_QUERY_AUDIO_AESCHANNELS        130
#define KX_QUERY_HW_FLASHSIZE             131
#define KX_QUERY_HW_EPLDTYPE              132
#define KX_QUERY_DMAALIGNMENT             133
#define KX_QUERY_VALIDTIMECODE            134
#define KX_QUERY_INPUTRASTER_SDIA         135
#define KX_QUERY_INPUTRASTER_SDIB         136
#define KX_QUERY_INPUTRASTER_SDIC         137
#define KX_QUERY_INPUTRASTER_DVI          138
#define KX_QUERY_CLOSEDCAPTION            139
#define KX_QUERY_PULLDOWNPHASE            140
#define KX_QUERY_FANSPEED                 141
#define KX_QUERY_SDILINKDELAY             142
#define KX_QUERY_LTCFILTER                143
#define KX_QUERY_LTCDROPFRAME             144
#define KX_QUERY_INPUTRASTER_GENLOCK_TYPE 145
#define KX_QUERY_AFILM_TC                 146
#define KX_QUERY_AFILM_UB                 147
#define KX_QUERY_APROD_TC                 148
#define KX_QUERY_APROD_UB                 149
#define KX_QUERY_MATRIXINFO_INPUT         150
#define KX_QUERY_MATRIXINFO_OUTPUT        151
#define KX_QUERY_FEATURE_AUDIOCHANNELS    152
#define KX_QUERY_RASTER_XSIZE             154
#define KX_QUERY_RASTER_YSIZE             155
#define KX_QUERY_RASTER_FPS               156
#define KX_QUERY_RASTER_INTERLACE         157
#define KX_QUERY_RASTER_SEGMENTED         158
#define KX_QUERY_RASTER_DROPFRAME         159
#define KX_QUERY_HW_MEMORYSIZE            160
#define KX_QUERY_HW_MAPPEDSIZE            161
#define KX_QUERY_PULLDOWNPHASE_RECORD     162
#define KX_QUERY_PULLDOWNPHASE_DISPLAY    163
#define KX_QUERY_HW_FLASHVERSION          164
#define KX_QUERY_STORAGE_XSIZE            165
#define KX_QUERY_STORAGE_YSIZE            166
#define KX_QUERY_ANC_MINLINENR            167
#define KX_QUERY_ANC_MAXHANCLINENR        168
#define KX_QUERY_AUDIO_MAXCHANNELS        169
#define KX_QUERY_ANC_MAXVANCLINENR        170
#define KX_QUERY_VOLTAGE_1V2              171
#define KX_QUERY_VOLTAGE_1V8              172
#define KX_QUERY_VOLTAGE_2V3              173
#define KX_QUERY_INPUTRASTER_SDID         174
#define KX_QUERY_IOSPEED_SDIA             175
#define KX_QUERY_IOSPEED_SDIB             176
#define KX_QUERY_IOSPEED_SDIC             177
#define KX_QUERY_IOSPEED_SDID             178
#define KX_QUERY_FIFO_MEMORYMODE          179
#define KX_QUERY_VOLTAGE_1V0              180
#define KX_QUERY_HW_PCIELANES             181
#define KX_QUERY_INPUTIOMODE              182
#define KX_QUERY_IOCHANNELS               183
#define KX_QUERY_IOLINKS_INPUT            184
#define KX_QUERY_IOLINKS_OUTPUT           185
#define KX_QUERY_IOLINK_MAPPING           186
#define KX_QUERY_IOSPEED                  187
#define KX_QUERY_IOMODEINERROR            188
#define KX_QUERY_SMPTE352                 189
#define KX_QUERY_LTCAVAILABLE             190
#define KX_QUERY_EVENT                    191
#define KX_QUERY_HDMIBITDEPTH             192
#define KX_QUERY_VIDEOINITOK              193
#define KX_QUERY_THUNDERBOLT              194
#define KX_QUERY_HW_MEMORYSIZE_KB         195
#define KX_QUERY_BATTERY_CHARGESTATUS     196
#define KX_QUERY_AUDIOSIZE_MAX            197
#define KX_QUERY_VOLTAGE_0V9              198
#define KX_QUERY_VOLTAGE_2V0              199
#define KX_QUERY_DIPSWITCH                200
#define KX_QUERY_HW_PCIBDF                201
#define KX_QUERY_FANPROFILE               202
/** @} */

/* ------------------------------------------------------------------ */
/* Option, master, VTR slave, matrix and matrix type codes             */
/* ------------------------------------------------------------------ */
/** @name Option codes
 *  Codes of the board's settings.
 *  @{ */
#define KX_OPTION_NOP                      0 /**< Option code; kx_option_name() names it. */
#define KX_OPTION_DEBUG                    1
#define KX_OPTION_REPEAT                   2
#define KX_OPTION_HDELAY                   3
#define KX_OPTION_DEBUGVALUE               4
#define KX_OPTION_DISKACCESS               5
#define KX_OPTION_LOOPMODE                 6
#define KX_OPTION_SPEED                    7
#define KX_OPTION_SLOWMOTION               8
#define KX_OPTION_DISKSETUP                9
#define KX_OPTION_SPEEDBASE                10
#define KX_OPTION_BUMPMODE                 11
#define KX_OPTION_COMPRESSION              12
#define KX_OPTION_COMPR_FORMAT             13
#define KX_OPTION_FASTMODE                 14
#define KX_OPTION_OVERLAY_MODE             15
#define KX_OPTION_BLOCKSIZE                16
#define KX_OPTION_AUDIOMODE                17
#define KX_OPTION_DISKSETUP_YUV422         18
#define KX_OPTION_DISKSETUP_YUV422A        19
#define KX_OPTION_DISKSETUP_RGB            20
#define KX_OPTION_DISKSETUP_RGBA           21
#define KX_OPTION_CLUT                     22
#define KX_OPTION_IOMODE                   23
#define KX_OPTION_CONNECT                  24
#define KX_OPTION_ANALOG                   25
#define KX_OPTION_RECORD_LOOPMODE          26
#define KX_OPTION_RECORD_SPEED             27
#define KX_OPTION_GPI                      28
#define KX_OPTION_DISKSETUP_MONO           29
#define KX_OPTION_DISKSETUP_YUV422STEREO   30
#define KX_OPTION_INPUTPORT                31
#define KX_OPTION_AUDIOFREQ                32
#define KX_OPTION_AUDIOBITS                33
#define KX_OPTION_GPI_WAIT                 34
#define KX_OPTION_STRIPE_FORMAT            35
#define KX_OPTION_CYCLES                   36
#define KX_OPTION_SPEED_IMM                37
#define KX_OPTION_VDELAY                   38
#define KX_OPTION_OVERLAY_FRAMEOFFSET      39
#define KX_OPTION_AUDIO_OFFSET             40
#define KX_OPTION_AUDIOMUTE                41
#define KX_OPTION_DEFRAG_START             42
#define KX_OPTION_SUPERVISORMODE           43
#define KX_OPTION_STEREOMODE               44
#define KX_OPTION_AUDIOLOCK                45
#define KX_OPTION_DUALCHANNELMODE          46
#define KX_OPTION_PREREAD_OFFSET           47
#define KX_OPTION_AUDIOINPUT               48
#define KX_OPTION_DISKSCAN                 49
#define KX_OPTION_DISKSCAN_DISK            50
#define KX_OPTION_DISKSETUP_YUV420         51
#define KX_OPTION_AUDIOSEGMENT             52
#define KX_OPTION_LTCSOURCE                53
#define KX_OPTION_LTCOFFSET                54
#define KX_OPTION_LTCFLAGS                 55
#define KX_OPTION_OVERLAY_TYPE             56
#define KX_OPTION_DISKSETUP_YUV444         57
#define KX_OPTION_DISKSETUP_YUV444A        58
#define KX_OPTION_DISKSETUP_RGBVIDEO       59
#define KX_OPTION_DISKSETUP_RGBAVIDEO      60
#define KX_OPTION_OUTDURINGREC             61
#define KX_OPTION_LTCSOURCE_REC            62
#define KX_OPTION_AUDIOCHANNELS            63
#define KX_OPTION_SYNCMODE                 64
#define KX_OPTION_WORDCLOCK                65
#define KX_OPTION_SYNCOUT                  66
#define KX_OPTION_SYNCOUTDELAY             67
#define KX_OPTION_VIDEOMODE                68
#define KX_OPTION_AUTOPULLDOWN             69
#define KX_OPTION_NOHSWTRANSFER            70
#define KX_OPTION_GAMMA                    71
#define KX_OPTION_GAMMA_RED                72
#define KX_OPTION_GAMMA_GREEN              73
#define KX_OPTION_GAMMA_BLUE               74
#define KX_OPTION_SYNCOUTVDELAY            75
#define KX_OPTION_ANALOG_GAIN_BASE         76
#define KX_OPTION_ANALOG_GAIN_G_Y          77
#define KX_OPTION_ANALOG_GAIN_B_U          78
#define KX_OPTION_ANALOG_GAIN_R_V          79
#define KX_OPTION_ANALOG_OFFSET_BASE       80
#define KX_OPTION_ANALOG_OFFSET_G_Y        81
#define KX_OPTION_ANALOG_OFFSET_B_U        82
#define KX_OPTION_ANALOG_OFFSET_R_V        83
#define KX_OPTION_ANALOG_BLACKLEVEL_BASE   84
#define KX_OPTION_ANALOG_BLACKLEVEL_G_Y    85
#define KX_OPTION_ANALOG_BLACKLEVEL_B_U    86
#define KX_OPTION_ANALOG_BLACKLEVEL_R_V    87
#define KX_OPTION_ANALOG_RW_DEFAULT        88
#define KX_OPTION_ANALOG_RW_USERDEF        89
#define KX_OPTION_TIMECODE_DROPFRAME       90
#define KX_OPTION_TIMECODE_OFFSET          91
#define KX_OPTION_VITCLINE                 92
#define KX_OPTION_GAMMA_RW_DEFAULT         93
#define KX_OPTION_GPIIN                    94
#define KX_OPTION_GPIOUT                   95
#define KX_OPTION_OUTPUTPORT               96
#define KX_OPTION_VTRMASTER_EDITLAG        97
#define KX_OPTION_VTRMASTER_FLAGS          98
#define KX_OPTION_VTRMASTER_POSTROLL       99
#define KX_OPTION_VTRMASTER_PREROLL        100
#define KX_OPTION_VTRMASTER_TCTYPE         101
#define KX_OPTION_VTRMASTER_TOLERANCE      102
#define KX_OPTION_TILEMODE                 103
#define KX_OPTION_VIDEOMODE_NOTRASTER      104
#define KX_OPTION_MULTIDEVICE              105
#define KX_OPTION_GAMMA_LUT                106
#define KX_OPTION_AUDIO_SPEED_COMPENSATION 107
#define KX_OPTION_INPUTFILTER              108
#define KX_OPTION_OUTPUTFILTER             109
#define KX_OPTION_VITCREADERLINE           110
#define KX_OPTION_REHASH                   111
#define KX_OPTION_DISKSETUP_ARGB           112
#define KX_OPTION_DISKSETUP_ABGR           113
#define KX_OPTION_ANCREADER                114
#define KX_OPTION_ANCGENERATOR             115
#define KX_OPTION_ANCUSER_DID              116
#define KX_OPTION_ANCUSER_SDID             117
#define KX_OPTION_ANCUSER_LINENR           118
#define KX_OPTION_ANCUSER_FLAGS            119
#define KX_OPTION_DLTC_SOURCE              120
#define KX_OPTION_DVITC_SOURCE             121
#define KX_OPTION_FILMTC_SOURCE            122
#define KX_OPTION_PRODTC_SOURCE            123
#define KX_OPTION_RECORDMODE               124
#define KX_OPTION_WATCHDOG_TIMEOUT         125
#define KX_OPTION_WATCHDOG_ACTION          126
#define KX_OPTION_PROXY_VIDEOMODE          127
#define KX_OPTION_PROXY_ASPECTRATIO        128
#define KX_OPTION_PROXY_SYNCMODE           129
#define KX_OPTION_AUDIOANALOGOUT           130
#define KX_OPTION_DROPMODE                 131
#define KX_OPTION_MULTIDEVICE_STATE        132
#define KX_OPTION_MULTIDEVICE_OFFSET       133
#define KX_OPTION_TRACE                    134
#define KX_OPTION_RESETBEFORERECORD        135
#define KX_OPTION_PROXY_TIMECODE           136
#define KX_OPTION_OUTPUTDVI                137
#define KX_OPTION_PROXY_OPTIONS            138
#define KX_OPTION_AUDIOMAXAIV              139
#define KX_OPTION_LTCFILTER                140
#define KX_OPTION_PROXY_OUTPUT             141
#define KX_OPTION_LTCDROPFRAME             142
#define KX_OPTION_DISABLESWITCHINGLINE     143
#define KX_OPTION_RS422A                   144
#define KX_OPTION_RS422B                   145
#define KX_OPTION_RS422C                   146
#define KX_OPTION_RS422D                   147
#define KX_OPTION_FIELD_DOMINANCE          148
#define KX_OPTION_ANALOGOUTPUT             149
#define KX_OPTION_ZEROLSB                  150
#define KX_OPTION_LTC_TC                   151
#define KX_OPTION_LTC_UB                   152
#define KX_OPTION_VITC_TC                  153
#define KX_OPTION_VITC_UB                  154
#define KX_OPTION_VTR_TC                   155
#define KX_OPTION_VTR_UB                   156
#define KX_OPTION_VTR_INFO                 157
#define KX_OPTION_VTR_INFO2                158
#define KX_OPTION_VTR_INFO3                159
#define KX_OPTION_DVITC_TC                 160
#define KX_OPTION_DVITC_UB                 161
#define KX_OPTION_FILM_TC                  162
#define KX_OPTION_FILM_UB                  163
#define KX_OPTION_PROD_TC                  164
#define KX_OPTION_PROD_UB                  165
#define KX_OPTION_DLTC_TC                  166
#define KX_OPTION_DLTC_UB                  167
#define KX_OPTION_AFILM_TC                 168
#define KX_OPTION_AFILM_UB                 169
#define KX_OPTION_APROD_TC                 170
#define KX_OPTION_APROD_UB                 171
#define KX_OPTION_TICK                     172
#define KX_OPTION_LTCDELAY                 173
#define KX_OPTION_DVI_VIDEOMODE            174
#define KX_OPTION_DVI_RASTERID             175
#define KX_OPTION_FLUSH_TIMECODE           176
#define KX_OPTION_FORCERASTERDETECT        177
#define KX_OPTION_ANCCOMPLETE              178
#define KX_OPTION_VITCSOURCE               179
#define KX_OPTION_DVI_OUTPUT               180
#define KX_OPTION_HWWATCHDOG_TIMEOUT       181
#define KX_OPTION_HWWATCHDOG_ACTION        182
#define KX_OPTION_HWWATCHDOG_TRIGGER       183
#define KX_OPTION_MULTICHANNEL             184
#define KX_OPTION_MULTICHANNEL_LOCK        185
#define KX_OPTION_HWWATCHDOG_REFRESH       186
#define KX_OPTION_DETECTION_TOLERANCE      187
#define KX_OPTION_ASSIGN_LTCA              188
#define KX_OPTION_ASSIGN_VTR               189
#define KX_OPTION_LINKENCRYPT              190
#define KX_OPTION_WATERMARK                191
#define KX_OPTION_DEBUGINDEX               192
#define KX_OPTION_DETECTION_NO4K           193
#define KX_OPTION_ALPHAMIXER               194
#define KX_OPTION_ALPHAGAIN                195
#define KX_OPTION_ALPHAOFFSET              196
#define KX_OPTION_ANCGENERATOR_RP165       197
#define KX_OPTION_AUDIOAESROUTING          198
#define KX_OPTION_HWWATCHDOG_RELAY_DELAY   199
#define KX_OPTION_SWITCH_TOLERANCE         200
#define KX_OPTION_RENDER_VIDEOMODE         201
#define KX_OPTION_MAINOUTPUT               202
#define KX_OPTION_PULLDOWN_SYNCTC          203
#define KX_OPTION_PULLDOWN_DFTC            204
#define KX_OPTION_IOSPEED                  205
#define KX_OPTION_FIFO_NORENDER            206
#define KX_OPTION_ROUTING                  207
#define KX_OPTION_FIFO_RENDER              208
#define KX_OPTION_CROPPINGMODE             209
#define KX_OPTION_SYNCSELECT               210
#define KX_OPTION_STILLDISPLAYMODE         211
#define KX_OPTION_PULLDOWN_STARTPHASE      212
#define KX_OPTION_PULLDOWN_STARTLTC        213
#define KX_OPTION_PULLDOWN_STARTVTRTC      214
#define KX_OPTION_IOMODE_AUTODETECT        215
#define KX_OPTION_AUDIODRIFT_ADJUST        216
#define KX_OPTION_AUDIONOFADING            217
#define KX_OPTION_AUDIOAESSOURCE           218
#define KX_OPTION_FIFO_JPEG2000            219
#define KX_OPTION_HDMIOUTPUT               220
#define KX_OPTION_DETECTCONFIG             221
#define KX_OPTION_DIRECT_RECORD_CHUNKSIZE  222
#define KX_OPTION_HDMIMAXBITDEPTH          223
#define KX_OPTION_LTCCOPY                  224
#define KX_OPTION_FORCEPROCESSING          225
/** @} */

/** @name Master control commands
 *  Codes of the master control commands.
 *  @{ */
#define KX_MASTER_NOP             0 /**< Master control command; kx_master_name() names it. */
#define KX_MASTER_STOP            1
#define KX_MASTER_EJECT           2
#define KX_MASTER_RECORD          3
#define KX_MASTER_PLAY            4
#define KX_MASTER_FORWARD         5
#define KX_MASTER_REWIND          6
#define KX_MASTER_STANDBY         7
#define KX_MASTER_LIVE            8
#define KX_MASTER_PAUSE           9
#define KX_MASTER_GOTO            10
#define KX_MASTER_SYNC            11
#define KX_MASTER_ASYNC           12
#define KX_MASTER_PRESET          13
#define KX_MASTER_JOG             14
#define KX_MASTER_SHUTTLE         15
#define KX_MASTER_STBOFF          16
#define KX_MASTER_RAW             17
#define KX_MASTER_AUTOPARK        18
#define KX_MASTER_PARKTIME        19
#define KX_MASTER_PREROLL         20
#define KX_MASTER_POSTROLL        21
#define KX_MASTER_EDITLAG         22
#define KX_MASTER_TIMECODE        23
#define KX_MASTER_TOLERANCE       24
#define KX_MASTER_FORCEDROPFRAME  25
#define KX_MASTER_DEBUG           26
#define KX_MASTER_RECOFFSET       27
#define KX_MASTER_DISOFFSET       28
#define KX_MASTER_MOVETO          29
#define KX_MASTER_STEP            30
#define KX_MASTER_CODE            31
#define KX_MASTER_FLAG            32
#define KX_MASTER_VAR             33
#define KX_MASTER_PREVIEW         34
#define KX_MASTER_AUTOEDIT        35
#define KX_MASTER_REVIEW          36
#define KX_MASTER_INPOINT         37
#define KX_MASTER_OUTPOINT        38
#define KX_MASTER_NFRAMES         39
#define KX_MASTER_EDITFIELD_START 40
#define KX_MASTER_EDITFIELD_END   41
#define KX_MASTER_AUTOEDITONOFF   42
/** @} */

/** @name VTR slave values
 *  Codes of the VTR slave values; 36 to 39 are unassigned.
 *  @{ */
#define KX_VTRSLAVE_NOP                 0 /**< VTR slave value; kx_vtrslave_name() names it. */
#define KX_VTRSLAVE_TIMECODE            1
#define KX_VTRSLAVE_USERBYTES           2
#define KX_VTRSLAVE_FIELDPOS            3
#define KX_VTRSLAVE_FRAMEPOS            4
#define KX_VTRSLAVE_SPEED               5
#define KX_VTRSLAVE_CUEUPTC             6
#define KX_VTRSLAVE_CUEUPTCTYPE         7
#define KX_VTRSLAVE_EEPRESET            8
#define KX_VTRSLAVE_RECPRESET           9
#define KX_VTRSLAVE_INPOINT             10
#define KX_VTRSLAVE_OUTPOINT            11
#define KX_VTRSLAVE_AINPOINT            12
#define KX_VTRSLAVE_AOUTPOINT           13
#define KX_VTRSLAVE_PRESET              14
#define KX_VTRSLAVE_PREROLL             15
#define KX_VTRSLAVE_POSTROLL            16
#define KX_VTRSLAVE_DEVICETYPE          17
#define KX_VTRSLAVE_EDITLAG             18
#define KX_VTRSLAVE_MINFRAME            19
#define KX_VTRSLAVE_MAXFRAME            20
#define KX_VTRSLAVE_RECINHIBIT          21
#define KX_VTRSLAVE_TIMERMODE           22
#define KX_VTRSLAVE_FRAMERATE           23
#define KX_VTRSLAVE_DROPFRAME           24
#define KX_VTRSLAVE_LOCAL               25
#define KX_VTRSLAVE_FRAMETIMECODE       26
#define KX_VTRSLAVE_TIMECODECHASE       27
#define KX_VTRSLAVE_TIMECODECHASEOFFSET 28
#define KX_VTRSLAVE_MULTIDEVICEMASTER   29
#define KX_VTRSLAVE_MULTIDEVICESLAVE    30
#define KX_VTRSLAVE_TCDELAY             31
#define KX_VTRSLAVE_STILLDISPLAYMODE    32
#define KX_VTRSLAVE_ZAPHD1080FLAG       33
#define KX_VTRSLAVE_RECORDING           34
#define KX_VTRSLAVE_ISRECORDING         35
#define KX_VTRSLAVE_JOGDISPLAYMODE      40
#define KX_VTRSLAVE_VDCPNOTIMECODEDELAY 41
#define KX_VTRSLAVE_VDCPSTILLONCUE      42
#define KX_VTRSLAVE_PREROLLRANGE        43
/** @} */

/** @name Colour matrices
 *  Codes of the colour matrices.
 *  @{ */
#define KX_MATRIX_CUSTOM       1 /**< Colour matrix; kx_matrix_name() names it. */
#define KX_MATRIX_QUERY        2
#define KX_MATRIX_CCIR601      3
#define KX_MATRIX_CCIR601CGR   4
#define KX_MATRIX_CCIR709      5
#define KX_MATRIX_CCIR709CGR   6
#define KX_MATRIX_SMPTE274     7
#define KX_MATRIX_SMPTE274CGR  8
#define KX_MATRIX_CCIR601INV   9
#define KX_MATRIX_SMPTE274INV  10
#define KX_MATRIX_274TO601     11
#define KX_MATRIX_601TO274     12
#define KX_MATRIX_IDENTITY     13
#define KX_MATRIX_RGBHEAD2FULL 14
#define KX_MATRIX_RGBFULL2HEAD 15
#define KX_MATRIX_YUVHEAD2FULL 16
#define KX_MATRIX_YUVFULL2HEAD 17
#define KX_MATRIX_274FTO601H   18
#define KX_MATRIX_274HTO601F   19
#define KX_MATRIX_601FTO274H   20
#define KX_MATRIX_601HTO274F   21
/** @} */

/** @name Colour matrix types
 *  Codes of the colour matrix types.
 *  @{ */
#define KX_MATRIXTYPE_DEFAULT 0 /**< Colour matrix type; kx_matrixtype_name() names it. */
#define KX_MATRIXTYPE_RGBFULL 1
#define KX_MATRIXTYPE_RGBHEAD 2
#define KX_MATRIXTYPE_601FULL 3
#define KX_MATRIXTYPE_601HEAD 4
#define KX_MATRIXTYPE_274FULL 5
#define KX_MATRIXTYPE_274HEAD 6
/** @} */

/* ------------------------------------------------------------------ */
/* Device types and link speeds                                        */
/* ------------------------------------------------------------------ */
/** @name Device types
 *  Device type codes, as kx_query() delivers them for #KX_QUERY_DEVTYPE;
 *  kx_devtype_name() gives the name beside each code.
 *  @{ */
#define KX_DEVTYPE_UNKNOWN      0  /**< Unknown */
#define KX_DEVTYPE_KALTRIX_1    1  /**< Kaltrix-1 */
#define KX_DEVTYPE_KALTRIX_2    2  /**< Kaltrix-2 */
#define KX_DEVTYPE_VELMARO      3  /**< Velmaro */
#define KX_DEVTYPE_VELMARO_RGB  4  /**< Velmaro-RGB */
#define KX_DEVTYPE_TESKEL       5  /**< Teskel */
#define KX_DEVTYPE_MORVANTEX    6  /**< Morvantex */
#define KX_DEVTYPE_DORRINAX     7  /**< Dorrinax */
#define KX_DEVTYPE_FENNICK      8  /**< Fennick */
#define KX_DEVTYPE_VELMARION    9  /**< Velmarion */
#define KX_DEVTYPE_VELMAREST    10 /**< Velmarest */
#define KX_DEVTYPE_QUILLAN      11 /**< Quillan */
#define KX_DEVTYPE_BREVIKOR     12 /**< Brevikor */
#define KX_DEVTYPE_CALDRIN      13 /**< Caldrin */
#define KX_DEVTYPE_BREVIKAN     14 /**< Brevikan */
#define KX_DEVTYPE_CALDRIX      15 /**< Caldrix */
#define KX_DEVTYPE_OSTREL       16 /**< Ostrel */
#define KX_DEVTYPE_OSTREN       17 /**< Ostren */
#define KX_DEVTYPE_ZANDOR       18 /**< Zandor */
#define KX_DEVTYPE_PELLINOR     19 /**< Pellinor */
#define KX_DEVTYPE_NYXARO       20 /**< Nyxaro */
#define KX_DEVTYPE_ORVIX        21 /**< Orvix */
#define KX_DEVTYPE_SOLTANE      22 /**< Soltane */
#define KX_DEVTYPE_NYXAROX      23 /**< NyxaroX */
#define KX_DEVTYPE_NYXARORAW    24 /**< NyxaroRAW */
#define KX_DEVTYPE_SOLTANE_LT   25 /**< Soltane LT */
#define KX_DEVTYPE_SOLTANE_HDMI 26 /**< Soltane HDMI */
#define KX_DEVTYPE_MARROWBY     27 /**< Marrowby */
#define KX_DEVTYPE_ORVIX2       28 /**< Orvix2 */
#define KX_DEVTYPE_ORVIXLT      29 /**< OrvixLT */
/** @} */

/** @name Link speeds
 *  Values of #KX_OPTION_IOSPEED; there is no code 0. kx_iospeed_name()
 *  gives the name beside each code.
 *  @{ */
#define KX_IOSPEED_1GB5 1 /**< 1GB5 */
#define KX_IOSPEED_3GBA 2 /**< 3GBA */
#define KX_IOSPEED_3GBB 3 /**< 3GBB */
#define KX_IOSPEED_SDTV 4 /**< SDTV */
/** @} */

/* ------------------------------------------------------------------ */
/* Video mode word                                                     */
/* ------------------------------------------------------------------ */
/** @name Video mode word
 *  Fields of the video mode word (the value of #KX_OPTION_VIDEOMODE);
 *  kx_videomode_parse() makes one from a text.
 *  @{ */
#define KX_MODE_RASTERMASK         0x00001FFF        /**< raster id, bits 0..12 */
#define KX_MODE_RASTER_1001        0x00001000        /**< 1000/1001-rate variant */
#define KX_MODE_PACKED             0x00004000        /**< "PACKED" */
#define KX_MODE_COLORMASK          0x001F0000        /**< colour mode, bits 16..20 */
#define KX_MODE_AUDIOMASK          0x00E00000        /**< audio channels, bits 21..23 */
#define KX_MODE_NBITMASK           0x3B000000        /**< bit depth: bits 24,25,27,28,29 */
#define KX_MODE_AUDIOBITS_16       0x04000000        /**< 16-bit audio samples ("16") */
#define KX_MODE_STORAGE_FRAME      0x40000000        /**< "FRAME" (clear: "FIELD") */
#define KX_MODE_STORAGE_BOTTOM2TOP (-0x7FFFFFFF - 1) /**< bit 31, "BOTTOM2TOP" */
/** @} */

/* ------------------------------------------------------------------ */
/* I/O mode word                                                       */
/* ------------------------------------------------------------------ */
/** @name I/O mode word
 *  Fields of the I/O mode word (the value of #KX_OPTION_IOMODE);
 *  kx_iomode_parse() makes one from a text.
 *  @{ */
#define KX_IOMODE_MASK         0x000000FF /**< I/O mode code, bits 0..7 */
#define KX_IOMODE_SECOND       0x00008000 /**< bits 8..14 hold a second code */
#define KX_IOMODE_RANGE_HEAD   0x00010000 /**< "HEAD" */
#define KX_IOMODE_RANGE_FULL   0x00020000 /**< "FULL" */
#define KX_IOMODE_STANDARD_601 0x00040000 /**< "601" */
#define KX_IOMODE_STANDARD_274 0x00080000 /**< "274" */
#define KX_IOMODE_CLIP         0x01000000 /**< "CLIP" */
/** @} */

/** @name I/O mode codes
 *  Bits 0..7 of the I/O mode word; kx_iomode_name() gives the name beside
 *  each code.
 *  @{ */
#define KX_IOMODE_YUV422       0  /**< YUV422 */
#define KX_IOMODE_RGB          1  /**< RGB */
#define KX_IOMODE_YUV444       2  /**< YUV444 */
#define KX_IOMODE_YUV422A      3  /**< YUV422A */
#define KX_IOMODE_RGBA         4  /**< RGBA */
#define KX_IOMODE_YUV444A      5  /**< YUV444A */
#define KX_IOMODE_RGBA_SHIFT2  6  /**< RGBA_SHIFT2 */
#define KX_IOMODE_YUV422_12    7  /**< YUV422/12 */
#define KX_IOMODE_YUV444_12    8  /**< YUV444/12 */
#define KX_IOMODE_RGB_12       9  /**< RGB/12 */
#define KX_IOMODE_YUV422STEREO 10 /**< YUV422STEREO */
#define KX_IOMODE_XYZ          11 /**< XYZ */
#define KX_IOMODE_RGB_8        12 /**< RGB/8 */
#define KX_IOMODE_XYZ_12       13 /**< XYZ/12 */
#define KX_IOMODE_YCC422       14 /**< YCC422 */
#define KX_IOMODE_YCC          15 /**< YCC */
#define KX_IOMODE_YCC_12       16 /**< YCC/12 */
#define KX_IOMODE_RGBA_8       17 /**< RGBA/8 */
#define KX_IOMODE_YUV422A_12   18 /**< YUV422A/12 */
/** @} */

/* ------------------------------------------------------------------ */
/* Types                                                               */
/* ------------------------------------------------------------------ */

/** Opaque board handle, from kx_open() or kx_openex(). Its first member is
 *  the 32-bit magic word, so a pointer to zeroed memory is refused with
 *  #KX_ERROR_KXMAGIC instead of crashing. */
typedef struct kx_handle kx_handle;

/** The 144-byte version record of kx_version_status(). */
typedef struct kx_version {
  int version;      /**< Version in record form: minor, major, fix, patch
                         from bit 24 down. */
  int flags;        /**< The driver's flags for the module (bit 0: beta). */
  int beta;         /**< Not filled: 0. */
  int date;         /**< Build date, BCD: day << 24 | month << 16 | year. */
  int time;         /**< Build time, BCD: minutes << 16 | hours << 8. */
  int devices;      /**< Number of devices that the driver serves. */
  int modules;      /**< Number of modules, this library (module 0)
                         included. */
  char comment[64]; /**< Module comment, NUL-terminated. */
  char name[52];    /**< Module name, NUL-terminated. */
} kx_version;

/* ------------------------------------------------------------------ */
/* Handle, open, close                                                 */
/* ------------------------------------------------------------------ */
/** Opens a board and makes a handle for it.
 *
 *  The setup string picks the board: `PCI,card:N` (board index N, from 0),
 *  with the further options `,channel:N`, `,type:WORD` (input, output,
 *  noio, default, capture, waitforclose) and `,openprogram:N`; `RED`, `RAW`
 *  and `USB` in place of `PCI` pick other device families (USB is not
 *  implemented). A null or empty setup takes the environment variable
 *  `MORVANTEX`, else `KALTRIX_CMD` (unless it begins with SHM, TCPIP, ETHER,
 *  SCSI or ASPI), else board 0. Sends the open request (#KX_OPEN_REQUEST),
 *  which the driver keeps pending for the life of the handle.
 *
 *  @param pkx          Receives the new handle, or NULL on any failure.
 *  @param setup        Setup string, or NULL.
 *  @param openprogram  Kind of program: 1, 2, 3, 4, 7, 11, 12, 13, 14 or 15
 *                      (kx_open() uses 1).
 *  @param opentype     Open type bits passed to the driver (0: default).
 *  @param timeout      Only shown in the trace.
 *  @param spare        99999 keeps the open from writing its trace lines.
 *  @return #KX_OK; #KX_ERROR_PARAMETER (null @p pkx, unknown openprogram),
 *          #KX_ERROR_KXOPENSTRING (setup syntax), #KX_ERROR_MALLOC,
 *          #KX_ERROR_DEVICENOTFOUND, #KX_ERROR_DEVICEINUSE,
 *          #KX_ERROR_NOTIMPLEMENTED (USB), #KX_ERROR_PROGRAM (open refused),
 *          #KX_ERROR_IOCTL_FAILED, or the driver's status. On failure nothing
 *          is left open. */
KX_API int kx_openex(kx_handle** pkx, const char* setup, int openprogram, int opentype, int timeout,
                     int spare);
/** Opens a board: kx_openex() with openprogram 1, opentype 0, timeout 0.
 *
 *  @param setup  Setup string (see kx_openex()), or NULL.
 *  @return The new handle, or NULL when the open failed (the error code is
 *          not reported; call kx_openex() to get it). */
KX_API kx_handle* kx_open(const char* setup);
/** Closes a handle: cancels its pending open request, closes the device
 *  and frees the handle. No other thread may be using the handle.
 *
 *  @param kx  Open handle; invalid afterwards.
 *  @return #KX_OK, #KX_ERROR_KXNULL or #KX_ERROR_KXMAGIC. */
KX_API int kx_close(kx_handle* kx);

/* ------------------------------------------------------------------ */
/* Transport                                                           */
/* ------------------------------------------------------------------ */
/** Sends one request record to the driver and waits for its answer.
 *
 *  The record begins with the header: size in bytes (offset 0), the mark
 *  #KX_RECORD_MAGIC (4), the request code (8, filled in here) and the
 *  status (12, the driver's result); the request's own fields follow. The
 *  driver answers in place. A driver that answers #KX_ERROR_SLEEPING is asked again (up to 150
 * times, 100 ms apart). Requests of several threads on one handle are serialised per request slot.
 *
 *  @param kx      Open handle.
 *  @param code    Request code (`KX_*_REQUEST`).
 *  @param record  The request record.
 *  @return The driver's status; #KX_ERROR_INTERNALMAGIC for a null record
 *          or one without the mark, #KX_ERROR_IOCTL_FAILED when the request
 *          could not be sent. */
KX_API int kx_driver_request(kx_handle* kx, int code, void* record);
/** Sleeps for the whole milliseconds in @p microseconds.
 *
 *  @param kx            Not used (may be NULL).
 *  @param microseconds  Time to sleep; below 1000 it does not sleep.
 *  @return #KX_OK. */
KX_API int kx_sleep(kx_handle* kx, int microseconds);
/** Fetches the board's memory-window information (once per handle) and,
 *  when @p c is non-zero, maps the third window into this process and
 *  counts one more user of it. Sends request 79 for each step not done yet.
 *  Attaches of several threads are serialised on the handle.
 *
 *  @param kx  Open handle.
 *  @param a   Must be 0.
 *  @param b   Must be 0.
 *  @param c   Non-zero: map the third window.
 *  @return #KX_OK, #KX_ERROR_PROGRAM when @p a or @p b is non-zero, or the
 *          driver's status. */
KX_API int kx_window_attach(kx_handle* kx, int a, int b, int c);
/** Counts one user of the mapped window less; the last one unmaps it
 *  (request 79). Takes no lock: do not call it while another thread
 *  attaches or detaches on the same handle.
 *
 *  @param kx  Open handle.
 *  @param a   Window 1 selector (windows 1 and 2 are never mapped).
 *  @param b   Window 2 selector.
 *  @param c   Non-zero: the third window.
 *  @return #KX_OK or the driver's status of the unmap request. */
KX_API int kx_window_detach(kx_handle* kx, int a, int b, int c);
/** Address of a byte offset inside the mapped third window. No request.
 *
 *  @param kx       Open handle.
 *  @param offset   Byte offset, from 4096 up to the mapped size.
 *  @param address  Receives the address (may be NULL).
 *  @return #KX_OK, #KX_ERROR_PROGRAM when no window is mapped,
 *          #KX_ERROR_PARAMETER for an offset outside the window. */
KX_API int kx_window_address(kx_handle* kx, int offset, uintptr_t* address);
/** A caller's own completion record for kx_driver_post() and
 *  kx_driver_wait(), made by kx_overlapped_create(). Opaque. */
typedef struct kx_overlapped kx_overlapped;
/** Makes a completion record of the caller's own for kx_driver_post().
 *
 *  @param kx   Open handle.
 *  @param pov  Receives the record (NULL on failure).
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null @p pov, #KX_ERROR_MALLOC. */
KX_API int kx_overlapped_create(kx_handle* kx, kx_overlapped** pov);
/** Frees a record of kx_overlapped_create().
 *
 *  @param kx  Open handle.
 *  @param ov  The record; no request may be pending on it.
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null @p ov, #KX_ERROR_PROGRAM
 *          while a request is still pending on it (it is not freed then). */
KX_API int kx_overlapped_destroy(kx_handle* kx, kx_overlapped* ov);
/** Starts a request without waiting for it (the first half of
 *  kx_driver_request()). A driver that answers #KX_ERROR_SLEEPING is asked again (up to 150 times,
 * 100 ms apart).
 *
 *  With @p ov NULL the handle's call slot is used, and its lock stays held
 *  until kx_driver_wait() on the same thread; kx_trace() and other calls on
 *  that slot must not be made from this thread in between.
 *
 *  @param kx      Open handle.
 *  @param code    Request code.
 *  @param record  Request record (see kx_driver_request()); must stay valid
 *                 until kx_driver_wait().
 *  @param ov      Completion record of kx_overlapped_create(), or NULL.
 *  @return #KX_ACTIVE while the request is in flight (then call
 *          kx_driver_wait()), otherwise its final result. */
KX_API int kx_driver_post(kx_handle* kx, int code, void* record, kx_overlapped* ov);
/** Waits for a request that kx_driver_post() started and gives its result.
 *  With @p ov NULL it releases the call slot's lock that the post took.
 *
 *  @param kx      Open handle.
 *  @param record  The posted record; the driver's answer is in it afterwards.
 *  @param ov      The completion record given to the post, or NULL.
 *  @param result  What kx_driver_post() returned.
 *  @return @p result itself unless it was #KX_ACTIVE; otherwise the
 *          driver's status once the request completed, or
 *          #KX_ERROR_IOCTL_FAILED when the wait failed. */
KX_API int kx_driver_wait(kx_handle* kx, void* record, kx_overlapped* ov, int result);
/** Kept for callers of older releases; does nothing.
 *  @param kx  Open handle.
 *  @return #KX_ERROR_NOTIMPLEMENTED (after the handle checks). */
KX_API int kx_driver_reset(kx_handle* kx);
/** Kept for callers of older releases; does nothing.
 *  @param kx  Not used.
 *  @return #KX_ERROR_NOTIMPLEMENTED. */
KX_API int kx_driver_mapping(kx_handle* kx);
/** Kept for callers of older releases; does nothing.
 *  @param kx  Not used.
 *  @return #KX_OK. */
KX_API int kx_driver_flush(kx_handle* kx);

/* ------------------------------------------------------------------ */
/* Queries, status, versions                                           */
/* ------------------------------------------------------------------ */
/** Reads one value of the board. Sends request 74 (#KX_QUERY_REQUEST),
 *  except for #KX_QUERY_VERSION_DEDODA (the library's own version,
 *  #KX_LIBRARY_VERSION, no request) and #KX_QUERY_VALUE_AVAILABLE (runs
 *  the query named by @p parameter and gives 1, or 0 when the driver
 *  answered #KX_ERROR_NOTIMPLEMENTED; always #KX_OK). Codes are not checked:
 *  the driver decides which it knows.
 *
 *  @param kx         Open handle.
 *  @param code       Query code (`KX_QUERY_*`).
 *  @param parameter  Query's parameter (0 for most codes).
 *  @param presult    Receives the value (may be NULL), also when the
 *                    request failed (then normally 0).
 *  @return #KX_OK or the driver's status. */
KX_API int kx_query(kx_handle* kx, int code, int parameter, int* presult);
/** Gathers the board's general state into one record of 64 words.
 *  Sends requests 21, 26, 42 and 17, in this order.
 *
 *  @param kx      Open handle.
 *  @param record  64 ints (256 bytes). Not cleared first: the words that a
 *                 failed request would have given keep what was there.
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null record, or the first failed
 *          request's status in the order 42, 26, 21, 17. */
KX_API int kx_status(kx_handle* kx, int* record /* 64 words */);
/** Reads the version record of one module of a device. Sends request 63.
 *
 *  @param kx           Open handle.
 *  @param record       Receives the record (cleared first).
 *  @param versionsize  Only shown in the trace; the record is always 144 bytes.
 *  @param deviceid     Device index (0: the board).
 *  @param moduleid     0: this library itself ("clib-oem"); N > 0: the
 *                      driver's module N - 1.
 *  @param spare        Not used.
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null record, or the driver's
 *          status. */
KX_API int kx_version_status(kx_handle* kx, kx_version* record, int versionsize, int deviceid,
                             int moduleid, int spare);
/** Checks that both this library and the driver's first module carry
 *  exactly the given version. Sends request 63 twice.
 *
 *  @param kx     Open handle.
 *  @param major  Expected major version.
 *  @param minor  Expected minor version.
 *  @param patch  Expected patch level.
 *  @param fix    Expected fix level.
 *  @return #KX_OK, #KX_ERROR_PARAMETER when a version differs, or the
 *          driver's status. */
KX_API int kx_version_check(kx_handle* kx, int major, int minor, int patch, int fix);
/** The library's version "4.4.0.0" and build stamp "Aug 25 2014  15:31:14"
 *  as texts. No request.
 *
 *  @param kx       Not used (may be NULL).
 *  @param version  Buffer of at least 8 bytes, or NULL.
 *  @param build    Buffer of at least 22 bytes, or NULL.
 *  @return #KX_OK. */
KX_API int kx_version_text(kx_handle* kx, char* version, char* build);
/** The board's firmware version and the one the driver recommends, as
 *  texts ("---" when the request failed or the record's layout has no
 *  text). Sends request 96.
 *
 *  @param kx               Open handle.
 *  @param current          Buffer for the board's version, or NULL.
 *  @param currentsize      Its size; at most 128 bytes are written (the text,
 *                          cut to stay terminated, then zeros).
 *  @param recommended      Buffer for the recommended version, or NULL.
 *  @param recommendedsize  Its size, as @p currentsize.
 *  @return #KX_OK, #KX_ERROR_FIRMWARE when the two differ (both texts are
 *          still written), or the driver's status. */
KX_API int kx_firmware_version(kx_handle* kx, char* current, int currentsize, char* recommended,
                               int recommendedsize);
/** Checks that the driver carries this library's version and that the
 *  board's firmware is the recommended one. Sends request 96 and a driver
 *  version query (request 74).
 *
 *  @param kx           Open handle.
 *  @param message      Receives the finding, or the empty text when there is
 *                      none; may be NULL.
 *  @param messagesize  Its size; the message is cut to @p messagesize - 1
 *                      characters (256 bytes hold every message).
 *  @return #KX_OK, #KX_ERROR_DRIVER_MISMATCH, #KX_ERROR_FIRMWARE (or
 *          #KX_ERROR_PARAMETER for a layout-5 record) for a firmware
 *          finding, or the driver's status. */
KX_API int kx_firmware_check(kx_handle* kx, char* message, int messagesize);

/* ------------------------------------------------------------------ */
/* Errors, trace, timecode                                             */
/* ------------------------------------------------------------------ */
/** The text of an error code, e.g. "KX_ERROR_PARAMETER. Parameter error.".
 *  No request.
 *
 *  @param kx    Not used (may be NULL or closed).
 *  @param code  Error code.
 *  @return Constant text; "Sorry, no error text available." for an unknown
 *          code. */
KX_API const char* kx_geterrortext(kx_handle* kx, int code);
/** Writes the text of an error code and a line feed to standard error.
 *
 *  @param kx    Not used (may be NULL).
 *  @param code  Error code.
 *  @return The number of characters written, negative on an output error. */
KX_API int kx_errorprint(kx_handle* kx, int code);
/** Writes one trace line (printf format, at most 511 characters) to the
 *  debug output (`KX_DEBUG_OUTPUT`) and, for an open handle, to the
 *  driver's log with request 39. Must not be called from a thread that holds
 *  a kx_driver_post() on the call slot.
 *
 *  @param kx      Open handle, or NULL for the debug output alone.
 *  @param format  printf format.
 *  @param ...     Its arguments. */
KX_API void kx_trace(kx_handle* kx, const char* format, ...) __attribute__((format(printf, 2, 3)));
/** Writes a timecode word (BCD hours, minutes, seconds, frames from bit 24
 *  down) as "hh:mm:ss:ff"; "." before the frames when bit 6 (drop frame)
 *  is set, a trailing "*" when bit 15 or 31 is set.
 *
 *  @param kx        Not used (may be NULL).
 *  @param timecode  Timecode word.
 *  @param buffer    Buffer of at least 13 bytes.
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null buffer. */
KX_API int kx_timecode_format(kx_handle* kx, int timecode, char* buffer);
/** Reads a timecode text ("hh:mm:ss:ff", separators ':', '.', ';' or '+',
 *  or up to eight digits "hhmmssff") into a timecode word. Does not
 *  validate the values.
 *
 *  @param kx        Not used (may be NULL).
 *  @param text      The text.
 *  @param timecode  Receives the word (may be NULL).
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null text. */
KX_API int kx_timecode_parse(kx_handle* kx, const char* text, int* timecode);

/* ------------------------------------------------------------------ */
/* Other device information                                            */
/* ------------------------------------------------------------------ */
/** Reads the driver's hardware verification words. Sends request 108.
 *
 *  @param kx      Open handle.
 *  @param result  6 ints: word 0 is set to 1, words 1 to 5 get the reply
 *                 (written also when the request failed).
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null @p result, or the driver's
 *          status. */
KX_API int kx_hwverify(kx_handle* kx, int* result /* 6 words */);
/** Reads one raster definition and the number of rasters. Sends request 64.
 *
 *  @param kx          Open handle.
 *  @param rasterid    Raster id.
 *  @param raster      Receives the 332-byte definition (also when the
 *                     request failed).
 *  @param rastersize  Size of @p raster: a smaller buffer gets the first
 *                     @p rastersize bytes, a larger one zeros after 332.
 *  @param nrasters    Receives the number of rasters (may be NULL).
 *  @param spare       Not used.
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null @p raster, or the
 *          driver's status. */
KX_API int kx_raster_status(kx_handle* kx, int rasterid, void* raster, int rastersize,
                            int* nrasters, int spare);
/** Reads the driver's monitor information block (256 bytes). Sends request 99.
 *
 *  @param kx          Open handle.
 *  @param selector    Which monitor information.
 *  @param buffer      Receives the block, at most 256 bytes (also when the
 *                     request failed).
 *  @param buffersize  Size of @p buffer; at least 128.
 *  @return #KX_OK, #KX_ERROR_BUFFERSIZE below 128 bytes,
 *          #KX_ERROR_PARAMETER for a null buffer, or the driver's status. */
KX_API int kx_monitorinfo(kx_handle* kx, int selector, void* buffer, int buffersize);
/** Reads the board's real-time clock. Sends request 128.
 *
 *  @param kx         Open handle.
 *  @param spare      Not used.
 *  @param clock      16 ints, cleared first; words 0 to 7 get year, month,
 *                    day, weekday, hour, minute, second, microseconds.
 *  @param parameter  Passed to the driver.
 *  @return #KX_OK, #KX_ERROR_WRONG_TIME when the clock is not set (the
 *          reading is still delivered), #KX_ERROR_PARAMETER for a null
 *          @p clock, or the driver's status. */
KX_API int kx_realtimeclock(kx_handle* kx, int spare, int* clock /* 16 words */, int parameter);
/** Reads the driver's two block status tables. Sends request 100.
 *
 *  @param kx      Open handle.
 *  @param first   35 ints, or NULL: words 1 to 34 get the first table (word 0
 *                 is left alone). Written only on success.
 *  @param second  35 ints, or NULL: the same for the second table.
 *  @return #KX_OK or the driver's status. */
KX_API int kx_block_status(kx_handle* kx, int* first /* 35 */, int* second /* 35 */);
/** Reads the driver's block stream in pieces of at most 512 bytes (one
 *  request 38 each) until @p length bytes or the end of the data (a short
 *  piece). Never writes past @p length.
 *
 *  @param kx      Open handle.
 *  @param buffer  Receives the bytes.
 *  @param length  Size of @p buffer in bytes.
 *  @param count   Receives the number of bytes read, 0 when the last request
 *                 failed (may be NULL).
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null buffer with a positive
 *          length, or the status of the failed request. */
KX_API int kx_read_blocks(kx_handle* kx, void* buffer, int length, int* count);
/** As kx_read_blocks(), with a selector word sent with every piece.
 *
 *  @param kx        Open handle.
 *  @param selector  Which block stream.
 *  @param buffer    Receives the bytes.
 *  @param length    Size of @p buffer in bytes.
 *  @param count     Receives the number of bytes read (may be NULL).
 *  @return As kx_read_blocks(). */
KX_API int kx_read_blocks_selector(kx_handle* kx, int selector, void* buffer, int length,
                                   int* count);
/** Sends one debug sub-command to the driver (request 18); for example
 *  sub-command 61 reads one flash word (@p value1 region, @p value2 byte
 *  offset) and 73 refreshes the driver's flash information.
 *
 *  @param kx          Open handle.
 *  @param subcommand  Debug sub-command.
 *  @param value1      First parameter.
 *  @param value2      Second parameter.
 *  @param result      Receives the reply word (may be NULL), also when the
 *                     request failed.
 *  @return #KX_OK or the driver's status. */
KX_API int kx_debug(kx_handle* kx, int subcommand, int value1, int value2, int* result);
/** Sends a text command to the driver (request 18, sub-command 85). A text
 *  that contains "?" or "proxy" is not sent (the call answers #KX_OK).
 *
 *  @param kx    Open handle.
 *  @param text  The command, at most 1023 characters.
 *  @return #KX_OK, #KX_ERROR_PARAMETER for a null or too long text, or the
 *          driver's status. */
KX_API int kx_debug_text(kx_handle* kx, const char* text);
/** Sends the debug signal (request 18, sub-command 87, no parameter).
 *
 *  @param kx  Open handle.
 *  @return #KX_OK or the driver's status. */
KX_API int kx_debug_signal(kx_handle* kx);
/** Reads a 32-bit code embedded in captured audio: after a mark of four
 *  samples whose top two bytes are 255, sample k carries bit k (1 when its
 *  top byte is above 128). Samples are 4 bytes, little-endian. No handle.
 *
 *  @param data     The samples.
 *  @param samples  Number of samples to walk.
 *  @param pairs    Sample pairs per frame (at least 1); only the first pair
 *                  of each frame is read.
 *  @return The code, or 0 when the data end before it (or for a null
 *          pointer, or @p pairs below 1). */
KX_API int kx_decode_sample_code(const void* data, int samples, int pairs);
/** Reads a 32-bit code embedded in a captured video line: bit i is 1 when
 *  byte 8 + 8 * @p index + 16 * i of the line is above 192. No handle.
 *
 *  @param line   The line; must hold at least 8 * @p index + 505 bytes.
 *  @param index  Which code of the line (from 0).
 *  @return The code; 0 for a null line or a negative index. */
KX_API int kx_decode_line_code(const void* line, int index);
/** Reserved; does nothing.
 *  @param kx     Not used.
 *  @param spare  Not used.
 *  @return #KX_ERROR_NOTIMPLEMENTED. */
KX_API int kx_info_reserved1(kx_handle* kx, void* spare);
/** Reserved; does nothing.
 *  @param kx     Not used.
 *  @param spare  Not used.
 *  @return #KX_ERROR_NOTIMPLEMENTED. */
KX_API int kx_info_reserved2(kx_handle* kx, void* spare);

/* ------------------------------------------------------------------ */
/* Code names                                                          */
/* ------------------------------------------------------------------ */
/** Name of a master control command (`KX_MASTER_*`, 0 to 42).
 *  @param code  The code.
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_master_name(int code);
/** Name of a query code (`KX_QUERY_*`), e.g. "KX_QUERY_DEVTYPE".
 *  @param code  The code.
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_query_name(int code);
/** Name of an option code (`KX_OPTION_*`, 0 to 225).
 *  @param code  The code.
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_option_name(int code);
/** Name of a VTR slave value (`KX_VTRSLAVE_*`).
 *  @param code  The code; only its low 8 bits count.
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_vtrslave_name(int code);
/** Name of a colour matrix (`KX_MATRIX_*`).
 *  @param code  The code; only its low 8 bits count.
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_matrix_name(int code);
/** Name of a colour matrix type (`KX_MATRIXTYPE_*`).
 *  @param code  The code; only its low 8 bits count.
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_matrixtype_name(int code);

/* ------------------------------------------------------------------ */
/* Device and value names                                              */
/* ------------------------------------------------------------------ */
/** Name of a value that kx_query() delivered for @p query: the device type's
 *  name for #KX_QUERY_DEVTYPE, the port or I/O mode names for the port and
 *  I/O mode queries, the event name for #KX_QUERY_EVENT, and the quantity's
 *  label ("3.3V", "Temperature", ...) for the measuring queries.
 *
 *  @param kx     Not used (may be NULL).
 *  @param query  Query code.
 *  @param value  The value.
 *  @return Constant text; "?" for other queries and unnamed values. */
KX_API const char* kx_query_value_name(kx_handle* kx, int query, int value);
/** Name of a value of an option (#KX_OPTION_IOMODE, #KX_OPTION_INPUTPORT,
 *  #KX_OPTION_OUTPUTPORT, #KX_OPTION_DVI_OUTPUT, #KX_OPTION_MAINOUTPUT,
 *  #KX_OPTION_IOSPEED, #KX_OPTION_CROPPINGMODE, #KX_OPTION_HDMIOUTPUT).
 *
 *  @param kx      Not used (may be NULL).
 *  @param option  Option code.
 *  @param value   The value.
 *  @return Constant text; "?" for other options and unnamed values. */
KX_API const char* kx_option_value_name(kx_handle* kx, int option, int value);
/** Name of a device type (`KX_DEVTYPE_*`), e.g. "Orvix"; 0 is "Unknown".
 *  @param code  The code.
 *  @return Constant text; "Unknown card" for a value without a name. */
KX_API const char* kx_devtype_name(int code);
/** Name of a link speed (`KX_IOSPEED_*`): "1GB5", "3GBA", "3GBB", "SDTV".
 *  @param code  The code.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_iospeed_name(int code);
/** Parses a link speed name ("1GB5", "3GBA", "3GBB", "SDTV", or the same in
 *  lower case).
 *  @param text  The name.
 *  @return #KX_IOSPEED_1GB5 .. #KX_IOSPEED_SDTV, or 0 for any other text. */
KX_API int kx_iospeed_parse(const char* text);
/** Name of a link connection word: 0 "disconnected", 0x80000000 "out",
 *  0x80000001 "in", 0x80000100 "out2", 0x80000101 "in2".
 *  @param word  The connection word.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_connection_name(int word);
/** Name of a render sharing code: 0 "all", 1 "share_render", 2 "none".
 *  @param code  The code.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_render_sharing_name(int code);
/** Name of an audio input: 0 "AIV", 1 "AES/EBU".
 *  @param code  The code.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_audioinput_name(int code);
/** Parses an audio input name: "AIV" gives 0, "AES" or "AES/EBU" 1.
 *  @param text  The name.
 *  @return 0, 1, or -1 for any other text. */
KX_API int kx_audioinput_parse(const char* text);
/** Name of an audio channel field (the video mode word masked with
 *  #KX_MODE_AUDIOMASK): 0 "No Audio", 0x600000 "8 Stereo Channels".
 *  @param word  The audio channel field alone.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_audiochannels_name(int word);
/** Parses "No Audio" (0) or "8 Stereo Channels" (0x600000).
 *  @param text  The name.
 *  @return The audio channel field, or -1 for any other text. */
KX_API int kx_audiochannels_parse(const char* text);
/** Name of an audio frequency: 48000 "48000 Hz", 96000 "96000 Hz".
 *  @param hertz  Frequency in hertz.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_audiofreq_name(int hertz);
/** Parses "48000" or "48000 Hz", "96000" or "96000 Hz".
 *  @param text  The text.
 *  @return 48000, 96000, or 0 for any other text. */
KX_API int kx_audiofreq_parse(const char* text);

/* ------------------------------------------------------------------ */
/* Video mode, sync and I/O mode texts                                 */
/* ------------------------------------------------------------------ */
/** Parses a video mode text such as "SMPTE274/25I/10B/YUV444/FRAME" into a
 *  video mode word: a raster family (or a raster number), its rate, then
 *  keywords for colour mode, bit depth, audio and storage, separated by '/'.
 *  At most eight tokens of up to 31 characters are read.
 *
 *  @param text   The text.
 *  @param start  0 for a whole mode text; otherwise the index in @p text
 *                where a list of keywords alone begins (the word starts at 0).
 *  @return The video mode word, or -1 for an unknown token (or a null text,
 *          or @p start outside the text). */
KX_API int kx_videomode_parse(const char* text, int start);
/** Name of the raster of a video mode word, e.g. "SMPTE274/25I".
 *  @param word  Video mode word (bits 0..12 and 15 count).
 *  @return Constant text; "?" for a value without a name. */
KX_API const char* kx_raster_name(int word);
/** Name of the colour mode of a video mode word, e.g. "YUV422".
 *  @param word  Video mode word.
 *  @return Constant text; "?colormode?" for a value without a name. */
KX_API const char* kx_colormode_name(int word);
/** Name of the bit depth and packing of a video mode word, e.g. "10B".
 *  @param word  Video mode word.
 *  @return Constant text; "?nbits?" for a value without a name. */
KX_API const char* kx_nbits_name(int word);
/** Parses a sync mode ("internal", "ext", "analog", "bilevel", "trilevel",
 *  "hvttl", "ltc", ..., with an optional "sdtv-", "ntsc-" or "pal-" prefix)
 *  into a sync mode word.
 *
 *  @param text    The mode.
 *  @param second  Second word where the mode takes one (the hvttl polarity
 *                 "hfvf", "hrvf", "hfvr", "hrvr"), or NULL.
 *  @return The sync mode word, or -1 for an unknown or unfitting word. */
KX_API int kx_syncmode_parse(const char* text, const char* second);
/** Writes a sync mode word as text, e.g. "sdtv-trilevel" or "hvttl hrvf";
 *  an unknown mode as "mode=%d(%08x)".
 *  @param word    Sync mode word.
 *  @param buffer  Buffer of at least 21 bytes. */
KX_API void kx_syncmode_format(int word, char* buffer);
/** Name of the sync source of a sync mode word: "Freerun", "Video In",
 *  "Ref In".
 *  @param word  Sync mode word.
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_syncsource_name(int word);
/** Parses the words of a sync output setting (a kind such as "bilevel",
 *  "trilevel", "hvttl" with its polarity; the outputs "main", "module",
 *  "green"; a level in volts from 0 to 25.5, e.g. "2.5", after a kind) into
 *  a sync output word.
 *
 *  @param count  Number of words.
 *  @param words  The words.
 *  @return The sync output word, or -1 for an unknown word or a bad level. */
KX_API int kx_syncout_parse(int count, const char* const* words);
/** Writes a sync output word as text, e.g. "bilevel main 2.5v"; an unknown
 *  kind as "mode=%d(%08x)".
 *  @param word    Sync output word.
 *  @param buffer  Buffer of at least 32 bytes. */
KX_API void kx_syncout_format(int word, char* buffer);
/** Writes an analog output word as words each followed by a space, e.g.
 *  "colorbar forcentsc blacklevel0 RGBS ".
 *  @param word    Analog output word (bits 0..15 count).
 *  @param buffer  Buffer of at least 39 bytes.
 *  @return Number of characters written. */
KX_API int kx_analog_format(int word, char* buffer);
/** Writes the set bits of a VTR status word as words each followed by a
 *  space, e.g. "Stop Local "; the empty text when none is named.
 *  @param buffer   Buffer of at least 127 bytes.
 *  @param ignored  Not used.
 *  @param word     VTR status word.
 *  @return Number of characters written. */
KX_API int kx_vtrstatus_format(char* buffer, int ignored, int word);
/** Name of an operating mode: 1 "Black", 2 "Live", ... 9 "Colorbar".
 *  @param code  The code.
 *  @return Constant text; "Unknown" for a value without a name. */
KX_API const char* kx_opmode_name(int code);
/** Writes a track selection word as letters, e.g. "V12K".
 *  @param word    Track selection word.
 *  @param buffer  Buffer of at least 20 bytes. */
KX_API void kx_tracks_format(int word, char* buffer);
/** Parses track letters ('V', 'T', '1' to '9', 'a' to 'g', 'K', 'S', and
 *  'D', which changes nothing; 'v', 't', 'k', 's' too) into a track
 *  selection word.
 *  @param letters  The letters.
 *  @return The track selection word, or -1 for any other letter. */
KX_API int kx_tracks_parse(const char* letters);
/** Parses an I/O mode text such as "RGB/12/HEAD/601/CLIP" into an I/O mode
 *  word: the I/O mode (optionally followed by "12" or "8"), then the
 *  keywords "HEAD", "FULL", "601", "274" and "CLIP".
 *
 *  @param text   The text.
 *  @param start  0 for a whole text; otherwise the index where the text
 *                after the I/O mode begins (the mode is then YUV422).
 *  @return The I/O mode word, or -1 for an unknown token (or a null text, or
 *          @p start outside the text). */
KX_API int kx_iomode_parse(const char* text, int start);
/** Writes an I/O mode word as text, e.g. "RGB/12/HEAD/601"; the inverse of
 *  kx_iomode_parse() for words without a second I/O mode.
 *  @param word    I/O mode word.
 *  @param buffer  Buffer of at least 48 bytes. */
KX_API void kx_iomode_format(int word, char* buffer);
/** Name of the I/O mode code of an I/O mode word, e.g. "RGB/12".
 *  @param word  I/O mode word (bits 0..7 count).
 *  @return Constant text; "unknown" for a value without a name. */
KX_API const char* kx_iomode_name(int word);
/** Range suffix of an I/O mode word.
 *  @param word  I/O mode word.
 *  @return "/HEAD", "/FULL", or "" when neither or both bits are set. */
KX_API const char* kx_iomode_range_suffix(int word);
/** Colour standard suffix of an I/O mode word.
 *  @param word  I/O mode word.
 *  @return "/601", "/274", or "" when neither or both bits are set. */
KX_API const char* kx_iomode_standard_suffix(int word);
/** Clipping suffix of an I/O mode word.
 *  @param word  I/O mode word.
 *  @return "/CLIP" when #KX_IOMODE_CLIP is set, else "". */
KX_API const char* kx_iomode_clip_suffix(int word);

#ifdef __cplusplus
}
#endif

#endif /* DEDODA_H */
