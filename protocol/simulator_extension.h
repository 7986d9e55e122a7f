// Our own simulator's extension of the shared-memory interface, shared by the
// library's simulator connection and orvixsim's simulator front.
//
// The interface (protocol/simulator_interface.h) leaves the first and the last 0x4000
// bytes of the main section unused. orvixsim announces the extension in the
// first of them; a client of ours that finds the announcement uses it, and
// any other client never looks there. Version 1 brings:
//   - the simulator's process id and start stamp, so that a client tells a
//     live simulator from objects that a crashed one left behind, and notices
//     a simulator that dies while it waits;
//   - progress words: messages taken and answered, through either path;
//   - the result word of 'O', 'C', 'R' and 'W' (kResultOffset);
//   - the fast channel in the last 0x4000 bytes: the same messages, handed
//     over through words in shared memory instead of the system's events and
//     mutex, which under Wine cost a round trip to its server each.
//
// The fast channel keeps a message's hand-over and its request record in one
// cache line: a client writes the record and the turn word, the simulator
// writes the reply and the turn word back, so a request moves that line once
// each way, as a bare exchange between two processes does. The header words
// that rarely change (sender, ticket, unit) live in a line of their own and
// are only written when they differ.
//
// Turn word: a sequence number above a two-bit state.
//   client: takes the channel lock, waits until the state is answered or
//           withdrawn, writes the message, stores (seq + 1, posted), waits
//           for (seq + 1, answered), reads the reply, releases the lock;
//   simulator: waits for posted, copies the message out, answers, writes
//           the reply and stores answered: the line moves back once.
// A read or write moves bytes of the client's own memory, so the simulator
// claims it first (posted -> taken); a client that gives up on one before it
// was claimed withdraws it (posted -> withdrawn) and the simulator never
// carries it out late, and one that finds it taken waits for the answer.
// Any other message that its client gives up on stays posted: its late
// answer lands in the channel, and the next sender waits for it before it
// writes the channel. Each side that sleeps sets
// its flag beside the turn word first and looks once more; the other side
// wakes it only when the flag is set.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/simulator_interface.h"

namespace kx::simulator {

// ---- Result word, in every message area ----

// Our simulator's outcome of an 'O', 'C', 'R' or 'W' message: 0 or a
// KX_ERROR_* code, in a word that the interface leaves unused. A client reads
// it only from a simulator that announces the extension; it sets it to
// KX_ERROR_TRANSFER before sending, so a message nobody answered never reads
// as done. ('I' answers in the record's own status word.)
inline constexpr std::size_t kResultOffset = 24;

// ---- Announcement, at the start of the main section ----

struct Announcement {
  std::atomic<std::uint32_t> magic;  // kAnnouncementMagic while a simulator serves
  std::uint32_t version;             // kExtensionVersion
  std::uint32_t pid;                 // the simulator's process id
  std::uint32_t channel_offset;      // where the fast channel lies in the main section
  std::uint64_t stamp;               // platform::process_start_stamp(pid)
  std::uint32_t channel_size;
  std::uint32_t reserved;
};
inline constexpr std::size_t kAnnouncementOffset = 0;
// The simulator writes every other field first and the magic word last; it
// clears the magic word when it stops.
inline constexpr std::uint32_t kAnnouncementMagic = 0x5853584B;  // "KXSX"
inline constexpr std::uint32_t kExtensionVersion = 1;

// Progress words: the number of messages the simulator took (counted before
// it handles one) and of those it answered (counted after the answer was
// given), one pair for each path, each in a line of its own (the fast
// channel's pair has one writer and no reader on the request's path).
struct Progress {
  std::atomic<std::uint32_t> taken;
  std::atomic<std::uint32_t> answered;
};
inline constexpr std::size_t kProgressOffset = 64;          // the interface's path
inline constexpr std::size_t kChannelProgressOffset = 128;  // the fast channel
static_assert(kProgressOffset >= sizeof(Announcement) &&
              kChannelProgressOffset + sizeof(Progress) <= kHostToDeviceOffset);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

inline Announcement* announcement_of(void* map_view) {
  return reinterpret_cast<Announcement*>(static_cast<unsigned char*>(map_view) +
                                         kAnnouncementOffset);
}
inline Progress* progress_of(void* map_view) {
  return reinterpret_cast<Progress*>(static_cast<unsigned char*>(map_view) + kProgressOffset);
}
inline Progress* channel_progress_of(void* map_view) {
  return reinterpret_cast<Progress*>(static_cast<unsigned char*>(map_view) +
                                     kChannelProgressOffset);
}
// Messages answered through either path.
inline std::uint32_t answered_total(void* map_view) {
  return progress_of(map_view)->answered.load(std::memory_order_acquire) +
         channel_progress_of(map_view)->answered.load(std::memory_order_acquire);
}

// ---- Fast channel, in the last 0x4000 bytes of the main section ----

inline constexpr std::size_t kChannelOffset = 0xC000;
inline constexpr std::size_t kChannelSize = 0x4000;
static_assert(kChannelOffset >= kDeviceToHostOffset + kAreaSize &&
              kChannelOffset + kChannelSize <= kMapSize);

// Offsets inside the channel, one cache line (or two) each.
inline constexpr std::size_t kChannelProcessorsOffset = 0;  // where each side last waited
inline constexpr std::size_t kChannelLockOffset = 64;       // platform::SharedLock, 128 bytes
inline constexpr std::size_t kChannelHeaderOffset =
    192;  // the message words, at their interface offsets 0..59
inline constexpr std::size_t kChannelTurnOffset = 256;  // ChannelTurn, then the record
inline constexpr std::size_t kChannelRecordOffset = 272;
// Largest record the channel carries; a larger one goes the interface's way.
inline constexpr std::uint32_t kChannelMaxRecord =
    static_cast<std::uint32_t>(kChannelSize - kChannelRecordOffset);
static_assert(kChannelRecordOffset + kChannelMaxRecord == kChannelSize);

// Names of the objects beside the channel (sleepers' wake-ups, the lock's).
inline constexpr const char* kChannelServerWakeName = "QMXSIMULATOR_FAST_SERVER";
inline constexpr const char* kChannelClientWakeName = "QMXSIMULATOR_FAST_CLIENT";
inline constexpr const char* kChannelLockName = "QMXSIMULATOR_FAST_LOCK";

struct ChannelProcessors {
  std::atomic<std::int32_t> server;  // -1: unknown
  std::atomic<std::int32_t> client;
};

struct ChannelTurn {
  std::atomic<std::uint32_t> turn;
  std::atomic<std::uint32_t> server_sleeping;
  std::atomic<std::uint32_t> client_sleeping;
  std::uint32_t reserved;
};
static_assert(sizeof(ChannelTurn) == kChannelRecordOffset - kChannelTurnOffset);

inline constexpr std::uint32_t kTurnAnswered = 0;
inline constexpr std::uint32_t kTurnPosted = 1;
inline constexpr std::uint32_t kTurnTaken = 2;
inline constexpr std::uint32_t kTurnWithdrawn = 3;

inline constexpr std::uint32_t turn_state(std::uint32_t turn) { return turn & 3u; }
inline constexpr std::uint32_t with_state(std::uint32_t turn, std::uint32_t state) {
  return (turn & ~3u) | state;
}
// The turn word of the next message after `turn` (the sequence wraps).
inline constexpr std::uint32_t next_post(std::uint32_t turn) {
  return (turn & ~3u) + 4u + kTurnPosted;
}
// No message in the simulator's hands: the last one was answered or withdrawn.
inline constexpr bool turn_settled(std::uint32_t turn) {
  return turn_state(turn) == kTurnAnswered || turn_state(turn) == kTurnWithdrawn;
}

// Looks at the turn word that a waiting side takes between pause
// instructions before it enters the wait policy (whose clock reads cost more
// than a running peer takes to answer). Few, so that a peer that shares the
// processor loses next to nothing.
inline constexpr int kQuickLooks = 16;

struct ChannelView {
  unsigned char* base;  // the channel's first byte
  ChannelProcessors* processors() const {
    return reinterpret_cast<ChannelProcessors*>(base + kChannelProcessorsOffset);
  }
  void* lock() const { return base + kChannelLockOffset; }
  unsigned char* header() const { return base + kChannelHeaderOffset; }
  ChannelTurn* turn() const { return reinterpret_cast<ChannelTurn*>(base + kChannelTurnOffset); }
  unsigned char* record() const { return base + kChannelRecordOffset; }
};

inline ChannelView channel_of(void* map_view) {
  return ChannelView{static_cast<unsigned char*>(map_view) + kChannelOffset};
}

// Stores the 8-byte pieces of `from` that differ from `into`: a line that
// keeps its bytes stays shared between the two processors instead of
// moving to the writer's.
inline void copy_changed(unsigned char* into, const unsigned char* from, std::uint32_t size) {
  std::uint32_t at = 0;
  for (; at + 8 <= size; at += 8) {
    if (std::memcmp(into + at, from + at, 8) != 0) std::memcpy(into + at, from + at, 8);
  }
  if (at < size && std::memcmp(into + at, from + at, size - at) != 0)
    std::memcpy(into + at, from + at, size - at);
}

// Bytes of the record that share the turn word's line.
inline constexpr std::uint32_t kRecordBytesOnTurnLine =
    static_cast<std::uint32_t>(64 - (kChannelRecordOffset - kChannelTurnOffset));

// Puts a record (request or reply) into the channel's record area: the part
// on the turn word's line is stored as it is, since the writer takes that
// line for the turn word anyway (comparing it first costs more than it
// saves), and the rest only where it differs.
inline void put_record(unsigned char* record_area, const unsigned char* from, std::uint32_t size) {
  if (size < kRecordBytesOnTurnLine) {
    if (size != 0)
      std::memcpy(record_area, from, size);  // an empty record may have no bytes at all
    return;
  }
  std::memcpy(record_area, from, kRecordBytesOnTurnLine);  // a fixed size: a few register moves
  copy_changed(record_area + kRecordBytesOnTurnLine, from + kRecordBytesOnTurnLine,
               size - kRecordBytesOnTurnLine);
}

}  // namespace kx::simulator
