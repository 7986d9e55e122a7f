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
/* Positive error codes; KX_OK and KX_ACTIVE are above. Numbers without a
 * constant (50, 129 to 136, ...) are unassigned. */
#define KX_ERROR_PARAMETER                        1
#define KX_ERROR_MALLOC                           2
#define KX_ERROR_NOTIMPLEMENTED                   3
#define KX_ERROR_BUFFERSIZE                       4
#define KX_ERROR_NOTEXTSYNC                       5
#define KX_ERROR_VIDEOMODE                        6
#define KX_ERROR_FILEOPEN                         7
#define KX_ERROR_FILECREATE                       8
#define KX_ERROR_DATALOST                         9
#define KX_ERROR_KXNULL                           10
#define KX_ERROR_KXMAGIC                          11
#define KX_ERROR_FILEREAD                         12
#define KX_ERROR_FILEWRITE                        13
#define KX_ERROR_FILECLOSE                        14
#define KX_ERROR_FILEDIRECT                       15
#define KX_ERROR_FILESEEK                         16
#define KX_ERROR_FILETRUNCATE                     17
#define KX_ERROR_KXJ_FRAMENR                      18
#define KX_ERROR_KXJ_NULL                         19
#define KX_ERROR_SCSI                             20
#define KX_ERROR_TIMECODE                         21
#define KX_ERROR_MASTER                           22
#define KX_ERROR_MEM_NULL                         23
#define KX_ERROR_MEM_BUFFERSIZE                   24
#define KX_ERROR_VIDEOPAGE                        25
#define KX_ERROR_TRANSFER                         26
#define KX_ERROR_NOCARRIER                        27
#define KX_ERROR_NOGENLOCK                        28
#define KX_ERROR_NODRAM                           29
#define KX_ERROR_FIRMWARE                         30
#define KX_ERROR_QUANTLOSS                        31
#define KX_ERROR_RECORD                           32
#define KX_ERROR_SLAVE                            33
#define KX_ERROR_DISKFORMAT                       34
#define KX_ERROR_PROGRAM                          35
#define KX_ERROR_TIMELINE                         36
#define KX_ERROR_SCSIDEVICE                       37
#define KX_ERROR_SCSIWRITE                        38
#define KX_ERROR_SCSIREAD                         39
#define KX_ERROR_DTM_TIMEOUT                      40
#define KX_ERROR_NOTSUPPORTED                     41
#define KX_ERROR_CLIP_NOTFOUND                    42
#define KX_ERROR_CLIP_NAMEEXISTS                  43
#define KX_ERROR_CLIP_NOENTRY                     44
#define KX_ERROR_CLIP_OVERLAP                     45
#define KX_ERROR_CLIPDIR_NOTFOUND                 46
#define KX_ERROR_CLIPDIR_NAMEEXISTS               47
#define KX_ERROR_CLIPDIR_NOENTRY                  48
#define KX_ERROR_CLIPDIR_OVERLAP                  49
#define KX_ERROR_FRAME_NOACCESS                   51
#define KX_ERROR_PATTITION_NOENTRY                52
#define KX_ERROR_PARTITION_NOSPACE                53
#define KX_ERROR_PARTITION_NOTLAST                54
#define KX_ERROR_PARTITION_NOTFOUND               55
#define KX_ERROR_PARTITION_INVALID                56
#define KX_ERROR_AUDIO_SEGMENT                    57
#define KX_ERROR_POLL_TASK_ACTIVE                 58
#define KX_ERROR_HARDWARELOAD                     59
#define KX_ERROR_CLIPDIR_NOTEMPTY                 60
#define KX_ERROR_DISABLED                         61
#define KX_ERROR_WRONG_HARDWARE                   62
#define KX_ERROR_SYNCMODE                         63
#define KX_ERROR_IOMODE                           64
#define KX_ERROR_VIDEO_RASTER_TABLE               65
#define KX_ERROR_VIDEO_RASTER_FILE                66
#define KX_ERROR_SYNC_CALCULATION                 67
#define KX_ERROR_SYNC_OUTPUT                      68
#define KX_ERROR_FLASH_ERASETIMEOUT               69
#define KX_ERROR_FLASH_VERIFY                     70
#define KX_ERROR_EPLD_MAGIC                       71
#define KX_ERROR_EPLD_PRODUCT                     72
#define KX_ERROR_EPLD_CHIP                        73
#define KX_ERROR_EPLD_VERSION                     74
#define KX_ERROR_NOTREADY                         75
#define KX_ERROR_NOTDEBUGDRIVER                   76
#define KX_ERROR_DRIVER_CONNECTIRQ                77
#define KX_ERROR_DRIVER_MAPIOSPACE                78
#define KX_ERROR_DRIVER_RESOURCES                 79
#define KX_ERROR_DRIVER_MALLOC                    80
#define KX_ERROR_VSYNCPASSED                      81
#define KX_ERROR_VSYNCFUTURE                      82
#define KX_ERROR_IOCTL_FAILED                     83
#define KX_ERROR_FIFO_TIMEOUT                     84
#define KX_ERROR_FIFO_PUTBUFFER                   85
#define KX_ERROR_SAMPLINGFREQ                     86
#define KX_ERROR_MMAPFAILED                       87
#define KX_ERROR_TIMEOUT                          88
#define KX_ERROR_CANCELED                         89
#define KX_ERROR_UNKNOWNFLASH                     90
#define KX_ERROR_WRONG_COLORMODE                  91
#define KX_ERROR_DRIVER_HWPATH                    92
#define KX_ERROR_DISPLAYONLY                      93
#define KX_ERROR_VTR_OFFLINE                      94
#define KX_ERROR_VTR_LOCAL                        95
#define KX_ERROR_VTR_SERIAL                       96
#define KX_ERROR_VTR_NAK                          97
#define KX_ERROR_VTR_GOTOERROR                    98
#define KX_ERROR_VTR_NOSTATUS                     99
#define KX_ERROR_VTR_NOACK                        100
#define KX_ERROR_VTR_NOTIMECODE                   101
#define KX_ERROR_VTR_NOTCHANGE                    102
#define KX_ERROR_VTR_TCORDER                      103
#define KX_ERROR_VTR_TICKORDER                    104
#define KX_ERROR_VTR_EDIT                         105
#define KX_ERROR_BUFFER_NOTALIGNED                106
#define KX_ERROR_BUFFER_NULL                      107
#define KX_ERROR_BUFFER_TOLARGE                   108
#define KX_ERROR_NOTFRAMESTORAGE                  109
#define KX_ERROR_NOTRUNNING                       110
#define KX_ERROR_NOHSWTRANSFER                    111
#define KX_ERROR_INPUT_VIDEO_NOSIGNAL             112
#define KX_ERROR_INPUT_VIDEO_RASTER               113
#define KX_ERROR_INPUT_KEY_NOSIGNAL               114
#define KX_ERROR_INPUT_KEY_RASTER                 115
#define KX_ERROR_INPUT_AUDIO_NOAESEBU             116
#define KX_ERROR_TRANSFER_NOAUDIO                 117
#define KX_ERROR_FLASH_ERASEVERIFY                118
#define KX_ERROR_INPUT_AUDIO_FREQUENCY            119
#define KX_ERROR_INPUT_AUDIO_NOAIV                120
#define KX_ERROR_CHECKWORD                        121
#define KX_ERROR_CLIPDIR_NOTSELECT                122
#define KX_ERROR_EPLD_NOTFOUND                    123
#define KX_ERROR_PARAMETER_NEGATIVE               124
#define KX_ERROR_PARAMETER_TOLARGE                125
#define KX_ERROR_ALREADY_RUNNING                  126
#define KX_ERROR_WRONG_OS                         127
#define KX_ERROR_TOMANYAUDIOCHANNELS              128
#define KX_ERROR_CLIP_BLOCKED                     137
#define KX_ERROR_CLIP_INVALID                     138
#define KX_ERROR_FILEFORMAT                       139
#define KX_ERROR_VTR_UNDEFINEDCOMMAND             140
#define KX_ERROR_NOTASYNCCALL                     142
#define KX_ERROR_ASYNCNOTFOUND                    143
#define KX_ERROR_OBSOLETE                         146
#define KX_ERROR_DRIVER_MISMATCH                  147
#define KX_ERROR_TOLERANCE                        148
#define KX_ERROR_NOTAVAILABLE                     149
#define KX_ERROR_DATARATE                         150
#define KX_ERROR_WRONGMODE                        151
#define KX_ERROR_FIFOOPENED                       152
#define KX_ERROR_NOINPUTANDOUTPUT                 153
#define KX_ERROR_FIFOCLOSED                       154
#define KX_ERROR_ALREADY_OPENED                   155
#define KX_ERROR_ALREADY_CLOSED                   156
#define KX_ERROR_ANCONSWITCHINGLINE               157
#define KX_ERROR_WRONG_BITDEPTH                   158
#define KX_ERROR_NOTFORDDR                        159
#define KX_ERROR_KXOPENSTRING                     160
#define KX_ERROR_DEVICEINUSE                      161
#define KX_ERROR_DEVICENOTFOUND                   162
#define KX_ERROR_FLASH_WRITE                      163
#define KX_ERROR_CLIP_NOTCREATED                  164
#define KX_ERROR_CLIP_TOOBIG                      165
#define KX_ERROR_INTERNALMAGIC                    166
#define KX_ERROR_OPENTYPE                         167
#define KX_ERROR_DRIVER_MEMORY                    168
#define KX_ERROR_DRIVER_MEMORYMATCH               169
#define KX_ERROR_CLIP_PROTECTED                   170
#define KX_ERROR_SYNCDELAY                        171
#define KX_ERROR_DRIVER_BADPCIMAPPING             172
#define KX_ERROR_SERIALNUMBER                     176
#define KX_ERROR_FILEEXISTS                       177
#define KX_ERROR_DIRCREATE                        178
#define KX_ERROR_USERNOTALLOWED                   179
#define KX_ERROR_MALLOC_FRAGMENTED                183
#define KX_ERROR_HIGH_MEMORY                      184
#define KX_ERROR_INPUT_VIDEO_DETECTING            186
#define KX_ERROR_WRONG_PCISPEED                   189
#define KX_ERROR_FIFO_STOPPED                     190
#define KX_ERROR_INF_MISMATCH                     194
#define KX_ERROR_SYNC_MISSING                     195
#define KX_ERROR_JACK_INVALID                     196
#define KX_ERROR_JACK_ASSIGNMENT                  197
#define KX_ERROR_JACK_NOTASSIGNED                 198
#define KX_ERROR_JPEG2K_CODESTREAM                199
#define KX_ERROR_NODATA                           200
#define KX_ERROR_JACK_NOBYPASS                    201
#define KX_ERROR_VERSION                          202
#define KX_ERROR_VOLTAGE_TOOLOW                   203
#define KX_ERROR_VOLTAGE_TOOHIGH                  204
#define KX_ERROR_FANSPEED                         205
#define KX_ERROR_TEMPERATURE                      206
#define KX_ERROR_IOCHANNEL_INVALID                208
#define KX_ERROR_DRIVER_MAPPEDSIZE                209
#define KX_ERROR_MULTICHANNEL_RASTER              212
#define KX_ERROR_DRIVER_HWCHECK                   215
#define KX_ERROR_DRIVER_MEMORYINIT                216
#define KX_ERROR_SLEEPING                         219
#define KX_ERROR_MISSING_SLAVE_TASK               222
#define KX_ERROR_RESOURCENOTAVAILABLE             223
#define KX_ERROR_WRONGMODE_QUADMODE_DUALLINK_1GB5 224
#define KX_ERROR_JPEG2K_DECODE                    225
#define KX_ERROR_WRONG_TIME                       226
#define KX_ERROR_DIRECT_NULL                      227
#define KX_ERROR_DIRECT_INVALID                   228
#define KX_ERROR_DIRECT_BUFFER_INDEX              229
#define KX_ERROR_DIRECT_BUFFER_ALREADY_BOUND      230
#define KX_ERROR_DIRECT_BUFFER_NOT_BOUND          231
#define KX_ERROR_DIRECT_BUFFER_SYNC               232
#define KX_ERROR_DIRECT_TIMECODE_ALREADY_BOUND    233
#define KX_ERROR_DIRECT_TIMECODE_NOT_BOUND        234
#define KX_ERROR_DIRECT_TEXTURE_INVALID           235
#define KX_ERROR_DIRECT_OPENED                    236
#define KX_ERROR_DIRECT_CLOSED                    237
#define KX_ERROR_DIRECT_STARTED                   238
#define KX_ERROR_DIRECT_STOPPED                   239
#define KX_ERROR_DIRECT_STORAGEMODE_INVALID       240
#define KX_ERROR_DIRECT_CUDA_PTR_INVALID          241
#define KX_ERROR_DIRECT_CUDA_ARRAY_INVALID        242
#define KX_ERROR_DIRECT_DIRECT3D_INVALID          243
#define KX_ERROR_WRONGMODE_ROUTING                244
#define KX_ERROR_WRONGMODE_MULTICHANNEL           245
#define KX_ERROR_DIRECT_ANC_ALREADY_BOUND         246
#define KX_ERROR_VIDEOINIT                        247
#define KX_ERROR_DEVICELOST                       248
#define KX_ERROR_JPEG2K_RATECONTROL               249
#define KX_ERROR_INPUT_VIDEO_INSTABLE             250
#define KX_ERROR_32BITOVERFLOW                    251

struct kx_handle;
/* A second entry point of kx_geterrortext: same arguments, same result. */
KX_API const char *kx_errortext(struct kx_handle *kx, int code);

/* ------------------------------------------------------------------ */
/* Query codes                                                         */
/* ------------------------------------------------------------------ */
/* Query codes of kx_query; 40, 41 and 153 are unassigned. */
#define KX_QUERY_AUDIOSIZE_FROMHOST       0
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

/* ------------------------------------------------------------------ */
/* Option, master, VTR slave, matrix and matrix type codes             */
/* ------------------------------------------------------------------ */
/* Option codes. */
#define KX_OPTION_NOP                      0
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

/* Master control commands. */
#define KX_MASTER_NOP             0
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

/* VTR slave values; 36 to 39 are unassigned. */
#define KX_VTRSLAVE_NOP                 0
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

/* Colour matrices. */
#define KX_MATRIX_CUSTOM       1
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

/* Colour matrix types. */
#define KX_MATRIXTYPE_DEFAULT 0
#define KX_MATRIXTYPE_RGBFULL 1
#define KX_MATRIXTYPE_RGBHEAD 2
#define KX_MATRIXTYPE_601FULL 3
#define KX_MATRIXTYPE_601HEAD 4
#define KX_MATRIXTYPE_274FULL 5
#define KX_MATRIXTYPE_274HEAD 6

/* ------------------------------------------------------------------ */
/* Device types and link speeds                                        */
/* ------------------------------------------------------------------ */
/* Device types, as kx_query(KX_QUERY_DEVTYPE) delivers them. */
#define KX_DEVTYPE_UNKNOWN      0
#define KX_DEVTYPE_KALTRIX_1    1
#define KX_DEVTYPE_KALTRIX_2    2
#define KX_DEVTYPE_VELMARO      3
#define KX_DEVTYPE_VELMARO_RGB  4
#define KX_DEVTYPE_TESKEL       5
#define KX_DEVTYPE_MORVANTEX    6
#define KX_DEVTYPE_DORRINAX     7
#define KX_DEVTYPE_FENNICK      8
#define KX_DEVTYPE_VELMARION    9
#define KX_DEVTYPE_VELMAREST    10
#define KX_DEVTYPE_QUILLAN      11
#define KX_DEVTYPE_BREVIKOR     12
#define KX_DEVTYPE_CALDRIN      13
#define KX_DEVTYPE_BREVIKAN     14
#define KX_DEVTYPE_CALDRIX      15
#define KX_DEVTYPE_OSTREL       16
#define KX_DEVTYPE_OSTREN       17
#define KX_DEVTYPE_ZANDOR       18
#define KX_DEVTYPE_PELLINOR     19
#define KX_DEVTYPE_NYXARO       20
#define KX_DEVTYPE_ORVIX        21
#define KX_DEVTYPE_SOLTANE      22
#define KX_DEVTYPE_NYXAROX      23
#define KX_DEVTYPE_NYXARORAW    24
#define KX_DEVTYPE_SOLTANE_LT   25
#define KX_DEVTYPE_SOLTANE_HDMI 26
#define KX_DEVTYPE_MARROWBY     27
#define KX_DEVTYPE_ORVIX2       28
#define KX_DEVTYPE_ORVIXLT      29

/* Link speeds (values of KX_OPTION_IOSPEED); there is no code 0. */
#define KX_IOSPEED_1GB5 1
#define KX_IOSPEED_3GBA 2
#define KX_IOSPEED_3GBB 3
#define KX_IOSPEED_SDTV 4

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
/* A request split into its start and its completion. kx_driver_post sends
 * the record with I/O control 0x100 and answers -1 while the request is
 * still pending (or the final result); kx_driver_wait takes the completion
 * of a post that answered -1. With ov NULL the handle's call slot is used and
 * its lock stays held from the post to the wait (same thread). A caller that
 * wants its own overlapped record makes one with kx_overlapped_create and
 * frees it, once no request is pending on it, with kx_overlapped_destroy. */
typedef struct kx_overlapped kx_overlapped;
KX_API int kx_overlapped_create(kx_handle *kx, kx_overlapped **pov);
KX_API int kx_overlapped_destroy(kx_handle *kx, kx_overlapped *ov);
KX_API int kx_driver_post(kx_handle *kx, int code, void *record,
                          kx_overlapped *ov);
KX_API int kx_driver_wait(kx_handle *kx, void *record, kx_overlapped *ov,
                          int result);
/* Entries kept for callers of older releases; they do nothing. */
KX_API int kx_driver_reset(kx_handle *kx);   /* KX_ERROR_NOTIMPLEMENTED */
KX_API int kx_driver_mapping(kx_handle *kx); /* KX_ERROR_NOTIMPLEMENTED */
KX_API int kx_driver_flush(kx_handle *kx);   /* KX_OK */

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
/* Two reserved information entries: they take no action and answer
 * KX_ERROR_NOTIMPLEMENTED. */
KX_API int kx_info_reserved1(kx_handle *kx, void *spare);
KX_API int kx_info_reserved2(kx_handle *kx, void *spare);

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
