/* A board simulator in plain Win32 C, written from the simulator's message
 * layout alone. It creates the two sections and the six named objects, waits
 * on the host-to-device trigger, answers the message in the host-to-device
 * area and sets the ready event. It serves one Orvix board well enough to be
 * found, identified and read: the open request, queries, version records
 * (driver, cpld and the flash regions) and the firmware record; every other
 * request is answered "not implemented". It writes nothing outside the two
 * message areas of the main section, and so announces no extension.
 *
 *   peer_simulator LIMIT_SECONDS [driver=A.B.C.D] [serial=N] [devtype=N] [silent=N]
 *
 * With silent=N it takes the N-th message (from 1) without ever setting the
 * ready event, as a simulator that hangs, and answers the ones after it.
 *
 * Object names carry the value of KX_SIM_NAMESPACE in front when it is set
 * (a backslash in it becomes '_'). Once it serves it prints
 * "peer_simulator: ready". It ends when the manual-reset event
 * "<namespace>PEER_SIMULATOR_STOP" is set (status 0), when killed, or after
 * LIMIT_SECONDS (status 3). Status 1: the objects could not be made or
 * waited on; 2: bad
 * command line; 4: a client wrote outside the message areas. */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAIN_SIZE     0x10000u
#define STATUS_SIZE   0x1000u
#define H2D_AREA      0x4000u
#define D2H_AREA      0x8000u
#define AREA_SIZE     0x4000u
#define RECORD_OFFSET 128u

#define RECORD_MARK       0x2bc3u
/* Tickets: the n-th 'O' gets CONNECTION_TICKET + n, the n-th open request
 * HANDLE_TICKET + n, whose bits 24 to 27 give the unit. */
#define CONNECTION_TICKET 0x7100u
#define HANDLE_TICKET     0x02005000u
#define UNIT              2u
#define NO_UNIT           0xffffffffu

#define STATUS_OK              0u
#define STATUS_PARAMETER       1u
#define STATUS_NOT_IMPLEMENTED 3u

enum { EXIT_NO_OBJECTS = 1, EXIT_USAGE = 2, EXIT_TIME_LIMIT = 3, EXIT_UNUSED_AREA_WRITTEN = 4 };

static char name_prefix[200];

struct board {
  DWORD driver; /* version word, driver form: fix, major, minor, patch from bit 24 down */
  DWORD devtype;
  DWORD serial;
  DWORD silent; /* the message that goes unanswered (from 1), 0 for none */
};

/* A query code and the board's answer. */
struct query_row {
  DWORD code;
  DWORD value;
};

/* A module of the version walk: name, version (major.minor.patch.fix), build
 * date (BCD day, month, year), build time (BCD hours, minutes), comment. */
struct module_row {
  const char* name;
  DWORD major, minor, patch, fix;
  DWORD date, time;
  const char* comment;
};

/* The driver's own row takes the board's driver version. */
static const struct module_row modules[] = {
    {"driver", 0, 0, 0, 0, 0x01022014u, 0x00000900u, "peer driver"},
    {"cpld", 2, 0, 0, 0, 0x01022014u, 0x00000900u, ""},
    {"pciflash0", 1, 0, 0, 3, 0x12062008u, 0x00301000u, "pci 20080612 1.3"},
    {"pciflash1", 1, 0, 30, 27, 0x12062013u, 0x00301000u, "fx 20130612 30.27"},
    {"pciflash2", 1, 0, 30, 27, 0x04032013u, 0x00301000u, "s1 20130304 1.15.2"},
    {"pciflash3", 1, 0, 30, 27, 0x16102009u, 0x00301000u, "s2 20091016 1.0"},
    {"pciflash4", 1, 0, 30, 27, 0x08062010u, 0x00301000u, "sx 20100608 4.5"},
    {"pciflash6", 1, 0, 30, 27, 0x07112011u, 0x00301000u, "sx 20111107 4.9"},
};

static void line(const char* format, ...) {
  va_list args;
  fputs("peer_simulator: ", stderr);
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
}

static const char* full_name(const char* name, char* buffer, size_t size) {
  snprintf(buffer, size, "%s%s", name_prefix, name);
  return buffer;
}

static DWORD get_word(const unsigned char* at) {
  DWORD value;
  memcpy(&value, at, sizeof value);
  return value;
}

static void put_word(unsigned char* at, DWORD value) { memcpy(at, &value, sizeof value); }

static void put_text(unsigned char* at, size_t size, const char* text) {
  memset(at, 0, size);
  memcpy(at, text, strlen(text) < size ? strlen(text) : size - 1);
}

static DWORD driver_form(DWORD major, DWORD minor, DWORD patch, DWORD fix) {
  return fix << 24 | major << 16 | minor << 8 | patch;
}

/* Checks that a made object is new: another simulator serving the same
 * names would answer for us. */
static HANDLE made(HANDLE h, const char* what, const char* name) {
  if (h == NULL || GetLastError() == ERROR_ALREADY_EXISTS) {
    line("cannot make %s \"%s\" (error %lu)", what, name, (unsigned long)GetLastError());
    exit(EXIT_NO_OBJECTS);
  }
  return h;
}

static HANDLE make_section(const char* name, DWORD size) {
  char buffer[256];
  full_name(name, buffer, sizeof buffer);
  SetLastError(0);
  return made(CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, size, buffer),
              "section", buffer);
}

/* Events: manual reset, each reset by the side that waits for it. */
static HANDLE make_event(const char* name) {
  char buffer[256];
  full_name(name, buffer, sizeof buffer);
  SetLastError(0);
  return made(CreateEventA(NULL, TRUE, FALSE, buffer), "event", buffer);
}

static HANDLE make_mutex(const char* name) {
  char buffer[256];
  full_name(name, buffer, sizeof buffer);
  SetLastError(0);
  return made(CreateMutexA(NULL, FALSE, buffer), "mutex", buffer);
}

static void answer_open(unsigned char* record, const struct board* b, DWORD opens) {
  put_word(record + 24, HANDLE_TICKET + opens);
  put_word(record + 32, 0);
  put_word(record + 36, b->driver);
  put_word(record + 12, STATUS_OK);
}

static void answer_query(unsigned char* record, const struct board* b) {
  const struct query_row rows[] = {
      {2, b->driver},   {13, b->devtype}, {84, 0},
      {126, b->serial}, {131, 33554432u}, {132, 0x10055u},
  };
  const DWORD code = get_word(record + 16);
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    if (rows[i].code == code) {
      put_word(record + 24, rows[i].value);
      put_word(record + 12, STATUS_OK);
      return;
    }
  }
  put_word(record + 24, 0);
  put_word(record + 12, STATUS_NOT_IMPLEMENTED);
}

static void answer_version(unsigned char* record, const struct board* b) {
  const DWORD device = get_word(record + 16);
  const DWORD module = get_word(record + 20);
  const DWORD count = (DWORD)(sizeof modules / sizeof modules[0]);
  const struct module_row* m;
  if (device != 0 || module >= count) {
    put_word(record + 12, STATUS_PARAMETER);
    return;
  }
  m = &modules[module];
  put_word(record + 24, 1);
  put_word(record + 28, count);
  put_word(record + 32,
           module == 0 ? b->driver : driver_form(m->major, m->minor, m->patch, m->fix));
  put_word(record + 36, m->date);
  put_word(record + 40, m->time);
  put_word(record + 44, 0);
  put_text(record + 48, 32, m->name);
  put_text(record + 80, 64, m->comment);
  put_word(record + 12, STATUS_OK);
}

/* Firmware 2.1.4.0 with the spartan word 1.16.1, as recommended (layout 9). */
static void answer_firmware(unsigned char* record) {
  const DWORD words[] = {2, 1, 4, 0};
  size_t i;
  for (i = 0; i < 4; ++i) {
    put_word(record + 16 + 4 * i, words[i]);
    put_word(record + 32 + 4 * i, words[i]);
  }
  put_word(record + 48, 9);
  put_word(record + 52, 0x011001u);
  put_word(record + 56, 0x011001u);
  put_word(record + 12, STATUS_OK);
}

static void answer_request(unsigned char* record, const struct board* b, DWORD* opens) {
  const DWORD size = get_word(record);
  const DWORD code = get_word(record + 8);
  if (size < 16 || size > AREA_SIZE - RECORD_OFFSET) {
    line("a request record of %lu bytes is ignored", (unsigned long)size);
    return;
  }
  switch (code) {
    case 15:
      answer_open(record, b, ++*opens);
      break;
    case 74:
      answer_query(record, b);
      break;
    case 63:
      answer_version(record, b);
      break;
    case 96:
      answer_firmware(record);
      break;
    case 39: /* a trace line: taken */
      put_word(record + 12, STATUS_OK);
      break;
    default:
      line("request %lu: not implemented", (unsigned long)code);
      put_word(record + 12, STATUS_NOT_IMPLEMENTED);
      break;
  }
}

/* What every client sends as written, logged as a "protocol:" line where it
 * differs: the ticket of an 'O' reply, the reserved word 0, the unit word -1
 * until the open request was answered and then the open reply's unit, and
 * in a request record in flight the open reply's ticket in place of the
 * record's mark (the open request itself keeps the mark). */
static void check_message(const unsigned char* area, DWORD opens, DWORD tickets) {
  const DWORD command = get_word(area);
  const DWORD ticket = get_word(area + 12);
  const DWORD unit = get_word(area + 16);
  const unsigned char* record = area + RECORD_OFFSET;
  DWORD code, mark;
  if (command == 'O') return;
  if (ticket <= CONNECTION_TICKET || ticket > CONNECTION_TICKET + tickets)
    line("protocol: '%c' carries ticket 0x%lx, which no 'O' gave", (char)command,
         (unsigned long)ticket);
  if (get_word(area + 20) != 0)
    line("protocol: '%c' carries 0x%lx in its reserved word", (char)command,
         (unsigned long)get_word(area + 20));
  if (command != 'I') return;
  code = get_word(record + 8);
  mark = get_word(record + 4);
  if (code == 15) {
    if (unit != NO_UNIT)
      line("protocol: the open request carries unit 0x%lx, not -1", (unsigned long)unit);
    if (mark != RECORD_MARK)
      line("protocol: the open request carries 0x%lx in place of the mark", (unsigned long)mark);
    return;
  }
  if (unit != UNIT)
    line("protocol: request %lu carries unit 0x%lx, not %u", (unsigned long)code,
         (unsigned long)unit, UNIT);
  if (mark <= HANDLE_TICKET || mark > HANDLE_TICKET + opens)
    line("protocol: request %lu carries 0x%lx in place of the open reply's ticket",
         (unsigned long)code, (unsigned long)mark);
}

/* One message at the host-to-device area. 'R' and 'W' move no bytes: this
 * board has no memory to read or write. */
static void answer_message(unsigned char* area, const struct board* b, DWORD* opens,
                           DWORD* tickets) {
  check_message(area, *opens, *tickets);
  switch (get_word(area)) {
    case 'O':
      put_word(area + 12, CONNECTION_TICKET + ++*tickets);
      break;
    case 'I':
      answer_request(area + RECORD_OFFSET, b, opens);
      break;
    case 'C':
    case 'R':
    case 'W':
      break;
    default:
      line("unknown command %lu", (unsigned long)get_word(area));
      break;
  }
}

static int parse_version(const char* text, DWORD* word) {
  unsigned major, minor, patch, fix;
  char end;
  if (sscanf(text, "%u.%u.%u.%u%c", &major, &minor, &patch, &fix, &end) != 4) return 0;
  if (major > 255 || minor > 255 || patch > 255 || fix > 255) return 0;
  *word = driver_form(major, minor, patch, fix);
  return 1;
}

static int parse_number(const char* text, DWORD* value) {
  char* end = NULL;
  const unsigned long v = strtoul(text, &end, 0);
  if (end == text || *end != '\0') return 0;
  *value = (DWORD)v;
  return 1;
}

static int parse_setting(const char* arg, struct board* b) {
  if (strncmp(arg, "driver=", 7) == 0) return parse_version(arg + 7, &b->driver);
  if (strncmp(arg, "serial=", 7) == 0) return parse_number(arg + 7, &b->serial);
  if (strncmp(arg, "devtype=", 8) == 0) return parse_number(arg + 8, &b->devtype);
  if (strncmp(arg, "silent=", 7) == 0) return parse_number(arg + 7, &b->silent);
  return 0;
}

static int untouched(const unsigned char* from, size_t size) {
  size_t i;
  for (i = 0; i < size; ++i) {
    if (from[i] != 0) return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  struct board b = {0x00020901u, 21, 1001, 0};
  DWORD limit_seconds = 0, opens = 0, tickets = 0, messages = 0, start;
  const char* space = getenv("KX_SIM_NAMESPACE");
  HANDLE map, status_map, h2d_trigger, h2d_ready, h2d_mutex, d2h_trigger, d2h_ready, d2h_mutex,
      stop;
  unsigned char *view, *status_view;
  int i, status = EXIT_TIME_LIMIT;

  if (argc < 2 || !parse_number(argv[1], &limit_seconds) || limit_seconds == 0) {
    fputs(
        "usage: peer_simulator LIMIT_SECONDS [driver=A.B.C.D] [serial=N] [devtype=N] [silent=N]\n",
        stderr);
    return EXIT_USAGE;
  }
  for (i = 2; i < argc; ++i) {
    if (!parse_setting(argv[i], &b)) {
      line("bad setting %s", argv[i]);
      return EXIT_USAGE;
    }
  }
  if (space != NULL) {
    size_t k;
    snprintf(name_prefix, sizeof name_prefix, "%s", space);
    for (k = 0; name_prefix[k] != '\0'; ++k) {
      if (name_prefix[k] == '\\') name_prefix[k] = '_';
    }
  }

  map = make_section("QMXSIMULATOR_MAP", MAIN_SIZE);
  status_map = make_section("QMXSIMULATOR_STATUSMAP", STATUS_SIZE);
  view = (unsigned char*)MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, MAIN_SIZE);
  status_view = (unsigned char*)MapViewOfFile(status_map, FILE_MAP_ALL_ACCESS, 0, 0, STATUS_SIZE);
  if (view == NULL || status_view == NULL) {
    line("cannot map the sections (error %lu)", (unsigned long)GetLastError());
    return EXIT_NO_OBJECTS;
  }
  d2h_trigger = make_event("QMXSIMULATOR_DEVICE2HOST_TRIGGER");
  d2h_ready = make_event("QMXSIMULATOR_DEVICE2HOST_READY");
  d2h_mutex = make_mutex("QMXSIMULATOR_DEVICE2HOST_MUTEX");
  h2d_trigger = make_event("QMXSIMULATOR_HOST2DEVICE_TRIGGER");
  h2d_ready = make_event("QMXSIMULATOR_HOST2DEVICE_READY");
  h2d_mutex = make_mutex("QMXSIMULATOR_HOST2DEVICE_MUTEX");
  stop = make_event("PEER_SIMULATOR_STOP");

  printf("peer_simulator: ready\n");
  fflush(stdout);
  start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    HANDLE waits[2];
    DWORD woke;
    if (elapsed >= limit_seconds * 1000u) {
      line("time limit of %lu s reached", (unsigned long)limit_seconds);
      break;
    }
    waits[0] = stop;
    waits[1] = h2d_trigger;
    woke = WaitForMultipleObjects(2, waits, FALSE, limit_seconds * 1000u - elapsed);
    if (woke == WAIT_OBJECT_0) {
      status = 0;
      break;
    }
    if (woke == WAIT_FAILED) {
      line("waiting for a message failed (error %lu)", (unsigned long)GetLastError());
      status = EXIT_NO_OBJECTS;
      break;
    }
    if (woke != WAIT_OBJECT_0 + 1) continue;
    /* The trigger stays set until reset here, before the answer, so the
     * next message's trigger is never lost. */
    ResetEvent(h2d_trigger);
    if (++messages == b.silent) {
      line("takes message %lu ('%c') and does not answer", (unsigned long)messages,
           (char)get_word(view + H2D_AREA));
      continue;
    }
    answer_message(view + H2D_AREA, &b, &opens, &tickets);
    SetEvent(h2d_ready);
  }
  if (!untouched(view, H2D_AREA) ||
      !untouched(view + D2H_AREA + AREA_SIZE, MAIN_SIZE - D2H_AREA - AREA_SIZE)) {
    line("a client wrote into the first or last 0x4000 bytes of the main section");
    status = EXIT_UNUSED_AREA_WRITTEN;
  }
  line("served %lu messages, %lu opens", (unsigned long)messages, (unsigned long)opens);
  CloseHandle(stop);
  CloseHandle(h2d_mutex);
  CloseHandle(h2d_ready);
  CloseHandle(h2d_trigger);
  CloseHandle(d2h_mutex);
  CloseHandle(d2h_ready);
  CloseHandle(d2h_trigger);
  UnmapViewOfFile(status_view);
  UnmapViewOfFile(view);
  CloseHandle(status_map);
  CloseHandle(map);
  return status;
}
