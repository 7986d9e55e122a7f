// The error table: one row per error code, in code order, with the
// constant's name and one sentence. error_text() finds a row in O(1) through
// an index built from the rows at compile time.
#include "diag/error_table.h"

#include <array>

#include "dedoda.h"
#include "diag/error_text.h"

namespace kx {
namespace {

// The row's text is the constant's own name, a full stop, a blank and the
// sentence; the number comes from the public header.
#define KX_ERROR_ROW(name, sentence) ErrorRow{name, #name ". " sentence}

constexpr ErrorRow kRows[] = {
    ErrorRow{KX_ACTIVE, "KX_ACTIVE"},
    ErrorRow{KX_OK, "KX_OK"},
    KX_ERROR_ROW(KX_ERROR_PARAMETER, "Parameter error."),
    KX_ERROR_ROW(KX_ERROR_MALLOC, "Memory allocation failed."),
    KX_ERROR_ROW(KX_ERROR_NOTIMPLEMENTED, "A not implemented function was called."),
    KX_ERROR_ROW(KX_ERROR_BUFFERSIZE, "Buffer too small."),
    KX_ERROR_ROW(KX_ERROR_NOTEXTSYNC, "No external sync signal detected."),
    KX_ERROR_ROW(KX_ERROR_VIDEOMODE, "The video mode is not valid or not supported."),
    KX_ERROR_ROW(KX_ERROR_FILEOPEN, "A file could not be opened."),
    KX_ERROR_ROW(KX_ERROR_FILECREATE, "A file could not be created."),
    KX_ERROR_ROW(KX_ERROR_DATALOST, "Data was lost during the transfer."),
    KX_ERROR_ROW(KX_ERROR_KXNULL, "Invalid KX handle."),
    KX_ERROR_ROW(KX_ERROR_KXMAGIC, "Invalid KX magic number."),
    KX_ERROR_ROW(KX_ERROR_FILEREAD, "Reading from a file failed."),
    KX_ERROR_ROW(KX_ERROR_FILEWRITE, "Writing to a file failed."),
    KX_ERROR_ROW(KX_ERROR_FILECLOSE, "Closing a file failed."),
    KX_ERROR_ROW(KX_ERROR_FILEDIRECT, "Unbuffered access to a file failed."),
    KX_ERROR_ROW(KX_ERROR_FILESEEK, "Seeking in a file failed."),
    KX_ERROR_ROW(KX_ERROR_FILETRUNCATE, "Truncating a file failed."),
    KX_ERROR_ROW(KX_ERROR_KXJ_FRAMENR, "The frame number is out of range."),
    KX_ERROR_ROW(KX_ERROR_KXJ_NULL, "Invalid frame handle."),
    KX_ERROR_ROW(KX_ERROR_SCSI, "A SCSI operation failed."),
    KX_ERROR_ROW(KX_ERROR_TIMECODE, "Invalid timecode."),
    KX_ERROR_ROW(KX_ERROR_MASTER, "A master control operation failed."),
    KX_ERROR_ROW(KX_ERROR_MEM_NULL, "Invalid memory pointer."),
    KX_ERROR_ROW(KX_ERROR_MEM_BUFFERSIZE, "The memory buffer is too small."),
    KX_ERROR_ROW(KX_ERROR_VIDEOPAGE, "Invalid video page."),
    KX_ERROR_ROW(KX_ERROR_TRANSFER, "A transfer failed."),
    KX_ERROR_ROW(KX_ERROR_NOCARRIER, "No carrier on the video input."),
    KX_ERROR_ROW(KX_ERROR_NOGENLOCK, "The genlock signal is missing."),
    KX_ERROR_ROW(KX_ERROR_NODRAM, "No video memory available."),
    KX_ERROR_ROW(KX_ERROR_FIRMWARE, "The firmware version is wrong."),
    KX_ERROR_ROW(KX_ERROR_QUANTLOSS, "Quantisation loss detected."),
    KX_ERROR_ROW(KX_ERROR_RECORD, "Recording failed."),
    KX_ERROR_ROW(KX_ERROR_SLAVE, "A slave device failed."),
    KX_ERROR_ROW(KX_ERROR_DISKFORMAT, "The disk format is not valid."),
    KX_ERROR_ROW(KX_ERROR_PROGRAM, "Illegal internal state."),
    KX_ERROR_ROW(KX_ERROR_TIMELINE, "A timeline operation failed."),
    KX_ERROR_ROW(KX_ERROR_SCSIDEVICE, "A SCSI device is missing or not valid."),
    KX_ERROR_ROW(KX_ERROR_SCSIWRITE, "A SCSI write failed."),
    KX_ERROR_ROW(KX_ERROR_SCSIREAD, "A SCSI read failed."),
    KX_ERROR_ROW(KX_ERROR_DTM_TIMEOUT, "A timeout occurred during a memory transfer."),
    KX_ERROR_ROW(KX_ERROR_NOTSUPPORTED, "The operation is not supported."),
    KX_ERROR_ROW(KX_ERROR_CLIP_NOTFOUND, "The clip could not be found."),
    KX_ERROR_ROW(KX_ERROR_CLIP_NAMEEXISTS, "A clip with this name already exists."),
    KX_ERROR_ROW(KX_ERROR_CLIP_NOENTRY, "No free clip entry is left."),
    KX_ERROR_ROW(KX_ERROR_CLIP_OVERLAP, "The clip overlaps another clip."),
    KX_ERROR_ROW(KX_ERROR_CLIPDIR_NOTFOUND, "The clip directory could not be found."),
    KX_ERROR_ROW(KX_ERROR_CLIPDIR_NAMEEXISTS, "A clip directory with this name already exists."),
    KX_ERROR_ROW(KX_ERROR_CLIPDIR_NOENTRY, "No free clip directory entry is left."),
    KX_ERROR_ROW(KX_ERROR_CLIPDIR_OVERLAP, "The clip directory overlaps another clip directory."),
    KX_ERROR_ROW(KX_ERROR_FRAME_NOACCESS, "The frame cannot be accessed."),
    KX_ERROR_ROW(KX_ERROR_PATTITION_NOENTRY, "No free partition entry is left."),
    KX_ERROR_ROW(KX_ERROR_PARTITION_NOSPACE, "There is not enough space for the partition."),
    KX_ERROR_ROW(KX_ERROR_PARTITION_NOTLAST, "Only the last partition can be changed."),
    KX_ERROR_ROW(KX_ERROR_PARTITION_NOTFOUND, "The partition could not be found."),
    KX_ERROR_ROW(KX_ERROR_PARTITION_INVALID, "The partition is not valid."),
    KX_ERROR_ROW(KX_ERROR_AUDIO_SEGMENT, "Invalid audio segment."),
    KX_ERROR_ROW(KX_ERROR_POLL_TASK_ACTIVE, "The poll task is still active."),
    KX_ERROR_ROW(KX_ERROR_HARDWARELOAD, "Loading the hardware configuration failed."),
    KX_ERROR_ROW(KX_ERROR_CLIPDIR_NOTEMPTY, "The clip directory is not empty."),
    KX_ERROR_ROW(KX_ERROR_DISABLED, "The function is disabled."),
    KX_ERROR_ROW(KX_ERROR_WRONG_HARDWARE, "Wrong hardware for operation."),
    KX_ERROR_ROW(KX_ERROR_SYNCMODE, "The sync mode is not valid or not supported."),
    KX_ERROR_ROW(KX_ERROR_IOMODE, "The I/O mode is not valid or not supported."),
    KX_ERROR_ROW(KX_ERROR_VIDEO_RASTER_TABLE, "The video raster table is not valid."),
    KX_ERROR_ROW(KX_ERROR_VIDEO_RASTER_FILE, "The video raster file is not valid."),
    KX_ERROR_ROW(KX_ERROR_SYNC_CALCULATION, "The sync timing could not be calculated."),
    KX_ERROR_ROW(KX_ERROR_SYNC_OUTPUT, "The sync output setting is not valid."),
    KX_ERROR_ROW(KX_ERROR_FLASH_ERASETIMEOUT, "A timeout during the erase of the flash appeared."),
    KX_ERROR_ROW(KX_ERROR_FLASH_VERIFY, "Verify of the flash after programming failed."),
    KX_ERROR_ROW(KX_ERROR_EPLD_MAGIC, "An EPLD with the wrong magic number detected."),
    KX_ERROR_ROW(KX_ERROR_EPLD_PRODUCT, "An EPLD from the wrong device detected."),
    KX_ERROR_ROW(KX_ERROR_EPLD_CHIP, "An EPLD with the wrong chip ID detected."),
    KX_ERROR_ROW(KX_ERROR_EPLD_VERSION, "An EPLD with the wrong version detected."),
    KX_ERROR_ROW(KX_ERROR_NOTREADY, "The device is not ready."),
    KX_ERROR_ROW(KX_ERROR_NOTDEBUGDRIVER, "This function needs the debug driver."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_CONNECTIRQ, "The driver could not connect its interrupt."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MAPIOSPACE, "The driver could not map the I/O space."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_RESOURCES, "The driver did not get its hardware resources."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MALLOC, "Memory allocation in the driver failed."),
    KX_ERROR_ROW(KX_ERROR_VSYNCPASSED, "The requested vertical sync has already passed."),
    KX_ERROR_ROW(KX_ERROR_VSYNCFUTURE, "The requested vertical sync is too far in the future."),
    KX_ERROR_ROW(KX_ERROR_IOCTL_FAILED, "An ioctl operation failed."),
    KX_ERROR_ROW(KX_ERROR_FIFO_TIMEOUT, "A timeout occurred in the FIFO."),
    KX_ERROR_ROW(KX_ERROR_FIFO_PUTBUFFER, "The FIFO could not take the buffer."),
    KX_ERROR_ROW(KX_ERROR_SAMPLINGFREQ, "The audio sampling frequency is not valid."),
    KX_ERROR_ROW(KX_ERROR_MMAPFAILED, "Mapping memory failed."),
    KX_ERROR_ROW(KX_ERROR_TIMEOUT, "Operation timed out."),
    KX_ERROR_ROW(KX_ERROR_CANCELED, "The operation was canceled."),
    KX_ERROR_ROW(KX_ERROR_UNKNOWNFLASH, "This flash chip is not supported by the software."),
    KX_ERROR_ROW(KX_ERROR_WRONG_COLORMODE, "Wrong color mode for operation."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_HWPATH, "The driver found a fault in the hardware data path."),
    KX_ERROR_ROW(KX_ERROR_DISPLAYONLY, "The device can only display."),
    KX_ERROR_ROW(KX_ERROR_VTR_OFFLINE, "The VTR is offline."),
    KX_ERROR_ROW(KX_ERROR_VTR_LOCAL, "The VTR is in local mode."),
    KX_ERROR_ROW(KX_ERROR_VTR_SERIAL, "Serial communication with the VTR failed."),
    KX_ERROR_ROW(KX_ERROR_VTR_NAK, "The VTR did not acknowledge the command."),
    KX_ERROR_ROW(KX_ERROR_VTR_GOTOERROR, "The VTR could not reach the requested position."),
    KX_ERROR_ROW(KX_ERROR_VTR_NOSTATUS, "The VTR sent no status."),
    KX_ERROR_ROW(KX_ERROR_VTR_NOACK, "The VTR sent no acknowledge."),
    KX_ERROR_ROW(KX_ERROR_VTR_NOTIMECODE, "The VTR delivers no timecode."),
    KX_ERROR_ROW(KX_ERROR_VTR_NOTCHANGE, "The VTR timecode does not change."),
    KX_ERROR_ROW(KX_ERROR_VTR_TCORDER, "The VTR timecodes are out of order."),
    KX_ERROR_ROW(KX_ERROR_VTR_TICKORDER, "The VTR ticks are out of order."),
    KX_ERROR_ROW(KX_ERROR_VTR_EDIT, "A VTR edit failed."),
    KX_ERROR_ROW(KX_ERROR_BUFFER_NOTALIGNED, "The buffer is not aligned."),
    KX_ERROR_ROW(KX_ERROR_BUFFER_NULL, "The buffer is a null pointer."),
    KX_ERROR_ROW(KX_ERROR_BUFFER_TOLARGE, "The buffer is too large."),
    KX_ERROR_ROW(KX_ERROR_NOTFRAMESTORAGE, "The operation needs frame storage."),
    KX_ERROR_ROW(KX_ERROR_NOTRUNNING, "The operation is not running."),
    KX_ERROR_ROW(KX_ERROR_NOHSWTRANSFER, "Hardware transfers are not available."),
    KX_ERROR_ROW(KX_ERROR_INPUT_VIDEO_NOSIGNAL, "No signal on the video input."),
    KX_ERROR_ROW(KX_ERROR_INPUT_VIDEO_RASTER, "The video input has the wrong raster."),
    KX_ERROR_ROW(KX_ERROR_INPUT_KEY_NOSIGNAL, "No signal on the key input."),
    KX_ERROR_ROW(KX_ERROR_INPUT_KEY_RASTER, "The key input has the wrong raster."),
    KX_ERROR_ROW(KX_ERROR_INPUT_AUDIO_NOAESEBU, "No signal on the AES/EBU audio input."),
    KX_ERROR_ROW(KX_ERROR_TRANSFER_NOAUDIO, "The transfer has no audio."),
    KX_ERROR_ROW(KX_ERROR_FLASH_ERASEVERIFY, "Verification of the flash erase failed."),
    KX_ERROR_ROW(KX_ERROR_INPUT_AUDIO_FREQUENCY, "The audio input has the wrong frequency."),
    KX_ERROR_ROW(KX_ERROR_INPUT_AUDIO_NOAIV, "No signal on the AIV audio input."),
    KX_ERROR_ROW(KX_ERROR_CHECKWORD, "A check word is wrong."),
    KX_ERROR_ROW(KX_ERROR_CLIPDIR_NOTSELECT, "No clip directory is selected."),
    KX_ERROR_ROW(KX_ERROR_EPLD_NOTFOUND, "Could not find the PLD files needed to program the hardware."),
    KX_ERROR_ROW(KX_ERROR_PARAMETER_NEGATIVE, "A parameter is negative."),
    KX_ERROR_ROW(KX_ERROR_PARAMETER_TOLARGE, "A parameter is too large."),
    KX_ERROR_ROW(KX_ERROR_ALREADY_RUNNING, "The operation is already running."),
    KX_ERROR_ROW(KX_ERROR_WRONG_OS, "The operating system is not supported."),
    KX_ERROR_ROW(KX_ERROR_TOMANYAUDIOCHANNELS, "Too many audio channels."),
    KX_ERROR_ROW(KX_ERROR_CLIP_BLOCKED, "The clip is blocked."),
    KX_ERROR_ROW(KX_ERROR_CLIP_INVALID, "The clip is not valid."),
    KX_ERROR_ROW(KX_ERROR_FILEFORMAT, "The file format is not valid."),
    KX_ERROR_ROW(KX_ERROR_VTR_UNDEFINEDCOMMAND, "The VTR does not know the command."),
    KX_ERROR_ROW(KX_ERROR_NOTASYNCCALL, "The call is not asynchronous."),
    KX_ERROR_ROW(KX_ERROR_ASYNCNOTFOUND, "The asynchronous operation could not be found."),
    KX_ERROR_ROW(KX_ERROR_OBSOLETE, "The function is obsolete."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MISMATCH, "Driver and library version mismatch."),
    KX_ERROR_ROW(KX_ERROR_TOLERANCE, "The value is out of tolerance."),
    KX_ERROR_ROW(KX_ERROR_NOTAVAILABLE, "The function is not available."),
    KX_ERROR_ROW(KX_ERROR_DATARATE, "The data rate is too high."),
    KX_ERROR_ROW(KX_ERROR_WRONGMODE, "Wrong mode for operation."),
    KX_ERROR_ROW(KX_ERROR_FIFOOPENED, "This command cannot be done while the FIFO is open."),
    KX_ERROR_ROW(KX_ERROR_NOINPUTANDOUTPUT, "Input and output cannot be used at the same time."),
    KX_ERROR_ROW(KX_ERROR_FIFOCLOSED, "This command cannot be done while the FIFO is closed."),
    KX_ERROR_ROW(KX_ERROR_ALREADY_OPENED, "Already opened."),
    KX_ERROR_ROW(KX_ERROR_ALREADY_CLOSED, "Already closed."),
    KX_ERROR_ROW(KX_ERROR_ANCONSWITCHINGLINE, "Ancillary data on the switching line is not allowed."),
    KX_ERROR_ROW(KX_ERROR_WRONG_BITDEPTH, "Wrong bit depth for operation."),
    KX_ERROR_ROW(KX_ERROR_NOTFORDDR, "This operation is not available for DDR."),
    KX_ERROR_ROW(KX_ERROR_KXOPENSTRING, "There is a syntax error in the kx_open() string."),
    KX_ERROR_ROW(KX_ERROR_DEVICEINUSE, "The device is in use."),
    KX_ERROR_ROW(KX_ERROR_DEVICENOTFOUND, "The device could not be found."),
    KX_ERROR_ROW(KX_ERROR_FLASH_WRITE, "Flash write failed."),
    KX_ERROR_ROW(KX_ERROR_CLIP_NOTCREATED, "The clip could not be created."),
    KX_ERROR_ROW(KX_ERROR_CLIP_TOOBIG, "The clip is too big."),
    KX_ERROR_ROW(KX_ERROR_INTERNALMAGIC, "An internal library check failed."),
    KX_ERROR_ROW(KX_ERROR_OPENTYPE, "The open type is not valid."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MEMORY, "The driver has not enough memory."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MEMORYMATCH, "The driver memory does not match the board."),
    KX_ERROR_ROW(KX_ERROR_CLIP_PROTECTED, "The clip is protected."),
    KX_ERROR_ROW(KX_ERROR_SYNCDELAY, "The sync delay is not valid."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_BADPCIMAPPING, "The driver found a bad PCI mapping."),
    KX_ERROR_ROW(KX_ERROR_SERIALNUMBER, "Missing serial number."),
    KX_ERROR_ROW(KX_ERROR_FILEEXISTS, "The file already exists."),
    KX_ERROR_ROW(KX_ERROR_DIRCREATE, "A directory could not be created."),
    KX_ERROR_ROW(KX_ERROR_USERNOTALLOWED, "The user is not allowed to do this."),
    KX_ERROR_ROW(KX_ERROR_MALLOC_FRAGMENTED, "Memory allocation failed because memory is fragmented."),
    KX_ERROR_ROW(KX_ERROR_HIGH_MEMORY, "High memory cannot be used."),
    KX_ERROR_ROW(KX_ERROR_INPUT_VIDEO_DETECTING, "The video input is still being detected."),
    KX_ERROR_ROW(KX_ERROR_WRONG_PCISPEED, "The PCI bus speed is wrong."),
    KX_ERROR_ROW(KX_ERROR_FIFO_STOPPED, "The FIFO is stopped."),
    KX_ERROR_ROW(KX_ERROR_INF_MISMATCH, "The driver installation file does not match the driver."),
    KX_ERROR_ROW(KX_ERROR_SYNC_MISSING, "The sync signal is missing."),
    KX_ERROR_ROW(KX_ERROR_JACK_INVALID, "The jack is not valid."),
    KX_ERROR_ROW(KX_ERROR_JACK_ASSIGNMENT, "The jack assignment is not valid."),
    KX_ERROR_ROW(KX_ERROR_JACK_NOTASSIGNED, "The jack is not assigned."),
    KX_ERROR_ROW(KX_ERROR_JPEG2K_CODESTREAM, "The JPEG 2000 codestream is not valid."),
    KX_ERROR_ROW(KX_ERROR_NODATA, "No data available."),
    KX_ERROR_ROW(KX_ERROR_JACK_NOBYPASS, "The jack has no bypass."),
    KX_ERROR_ROW(KX_ERROR_VERSION, "Version mismatch detected."),
    KX_ERROR_ROW(KX_ERROR_VOLTAGE_TOOLOW, "A voltage is too low."),
    KX_ERROR_ROW(KX_ERROR_VOLTAGE_TOOHIGH, "A voltage is too high."),
    KX_ERROR_ROW(KX_ERROR_FANSPEED, "The fan speed is wrong."),
    KX_ERROR_ROW(KX_ERROR_TEMPERATURE, "The temperature is out of range."),
    KX_ERROR_ROW(KX_ERROR_IOCHANNEL_INVALID, "The I/O channel is not valid."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MAPPEDSIZE, "The driver's mapped memory is too small."),
    KX_ERROR_ROW(KX_ERROR_MULTICHANNEL_RASTER, "The raster is not allowed in multichannel mode."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_HWCHECK, "The driver's hardware check failed."),
    KX_ERROR_ROW(KX_ERROR_DRIVER_MEMORYINIT, "The driver could not initialise the board memory."),
    KX_ERROR_ROW(KX_ERROR_SLEEPING, "Driver is still in sleep mode. Please reopen video board."),
    KX_ERROR_ROW(KX_ERROR_MISSING_SLAVE_TASK, "The slave task is missing."),
    KX_ERROR_ROW(KX_ERROR_RESOURCENOTAVAILABLE, "The resource is not available."),
    KX_ERROR_ROW(KX_ERROR_WRONGMODE_QUADMODE_DUALLINK_1GB5, "Quad mode with dual link at 1.5 Gbit is not supported."),
    KX_ERROR_ROW(KX_ERROR_JPEG2K_DECODE, "JPEG 2000 decoding failed."),
    KX_ERROR_ROW(KX_ERROR_WRONG_TIME, "Illegal time detected."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_NULL, "Invalid Direct API handle."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_INVALID, "The Direct API instance is not valid."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_BUFFER_INDEX, "The Direct API buffer index is not valid."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_BUFFER_ALREADY_BOUND, "The Direct API buffer is already bound."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_BUFFER_NOT_BOUND, "The Direct API buffer is not bound."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_BUFFER_SYNC, "The Direct API buffer could not be synchronised."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_TIMECODE_ALREADY_BOUND, "The Direct API timecode is already bound."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_TIMECODE_NOT_BOUND, "The Direct API timecode is not bound."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_TEXTURE_INVALID, "The Direct API texture is not valid."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_OPENED, "This command cannot be done when a Direct API instance is open."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_CLOSED, "This command cannot be done when a Direct API instance is closed."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_STARTED, "This command cannot be done when a Direct API instance is started."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_STOPPED, "This command cannot be done when a Direct API instance is stopped."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_STORAGEMODE_INVALID, "The Direct API storage mode is not valid."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_CUDA_PTR_INVALID, "The Direct API CUDA pointer is not valid."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_CUDA_ARRAY_INVALID, "The Direct API CUDA array is not valid."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_DIRECT3D_INVALID, "The Direct API Direct3D object is not valid."),
    KX_ERROR_ROW(KX_ERROR_WRONGMODE_ROUTING, "Wrong routing mode for operation."),
    KX_ERROR_ROW(KX_ERROR_WRONGMODE_MULTICHANNEL, "Wrong multichannel mode for operation."),
    KX_ERROR_ROW(KX_ERROR_DIRECT_ANC_ALREADY_BOUND, "The Direct API ancillary data is already bound."),
    KX_ERROR_ROW(KX_ERROR_VIDEOINIT, "The video initialisation failed."),
    KX_ERROR_ROW(KX_ERROR_DEVICELOST, "The device was lost."),
    KX_ERROR_ROW(KX_ERROR_JPEG2K_RATECONTROL, "JPEG 2000 rate control failed."),
    KX_ERROR_ROW(KX_ERROR_INPUT_VIDEO_INSTABLE, "The video input signal is unstable."),
    KX_ERROR_ROW(KX_ERROR_32BITOVERFLOW, "A value does not fit in 32 bits."),
    // Closing row: every code without a row of its own gets this text.
    ErrorRow{kErrorTableEnd, "Sorry, no error text available."},
};

#undef KX_ERROR_ROW

constexpr int kFirstCode = KX_ACTIVE;
constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];
constexpr const char* kNoText = kRows[kRowCount - 1].text;

constexpr bool rows_are_ascending() {
  for (std::size_t i = 1; i < kRowCount; ++i) {
    if (kRows[i].code <= kRows[i - 1].code) return false;
  }
  return kRows[0].code == kFirstCode && kRows[kRowCount - 1].code == kErrorTableEnd;
}
static_assert(rows_are_ascending(), "error rows must be in strictly ascending code order");

// Index by code - kFirstCode over the whole range up to the closing row; gaps
// point at the closing row's text.
using TextIndex = std::array<const char*, kErrorTableEnd - kFirstCode + 1>;

constexpr TextIndex build_index() {
  TextIndex index{};
  for (auto& text : index) text = kNoText;
  for (const ErrorRow& row : kRows) index[static_cast<std::size_t>(row.code - kFirstCode)] = row.text;
  return index;
}

constexpr TextIndex kIndex = build_index();

}  // namespace

std::span<const ErrorRow> error_table() { return {kRows, kRowCount}; }

const char* error_text(int code) {
  if (code < kFirstCode || code > kErrorTableEnd) return kNoText;
  return kIndex[static_cast<std::size_t>(code - kFirstCode)];
}

}  // namespace kx
