/* A board simulator client in plain Win32 C, written from the simulator's
 * message layout alone: it opens the two sections and the six named objects,
 * connects with an 'O' message, sends the open request and then queries as
 * 'I' messages, each checked against the values given on the command line,
 * and ends with a 'C' message. It knows no extension of any simulator.
 *
 *   peer_client queries COUNT DEVTYPE SERIAL
 *       COUNT queries, alternately the device type and the serial number.
 *   peer_client hold-and-die
 *       connects, takes the host-to-device mutex and exits without releasing it.
 *   peer_client hold SECONDS
 *       connects, takes the mutex and keeps it until killed (at most SECONDS).
 *
 * Object names carry the value of KX_SIM_NAMESPACE in front when it is set
 * (a backslash in it becomes '_').
 *
 * Exit status: 0 all answers right; 2 bad command line; 3 a section or object
 * is missing; 4 the mutex wait failed; 5 no reply in time; 6 the open request
 * was refused; 7 a reply record came back damaged or belongs to another
 * request; 8 a query failed; 9 a query answered a wrong value; 10 time limit
 * of hold reached. Each failure also writes one line on standard error. */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
  EXIT_USAGE = 2,
  EXIT_NO_OBJECTS = 3,
  EXIT_MUTEX = 4,
  EXIT_NO_REPLY = 5,
  EXIT_OPEN_REFUSED = 6,
  EXIT_DAMAGED_REPLY = 7,
  EXIT_QUERY_FAILED = 8,
  EXIT_WRONG_VALUE = 9,
  EXIT_HOLD_LIMIT = 10
};

#define MAIN_SIZE          0x10000u
#define AREA_OFFSET        0x4000u
#define AREA_SIZE          0x4000u
#define RECORD_OFFSET      128u
#define RECORD_MARK        0x2bc3u
#define REQUEST_OPEN       15u
#define REQUEST_QUERY      74u
#define QUERY_DEVTYPE      13u
#define QUERY_SERIALNUMBER 126u
/* Generous for a busy machine under Wine; a live simulator answers in
 * well under a millisecond. */
#define WAIT_LIMIT_MS      20000u

struct connection {
  HANDLE map, status_map;
  unsigned char *view, *status_view;
  SIZE_T status_size;
  HANDLE h2d_trigger, h2d_ready, h2d_mutex;
  HANDLE d2h_trigger, d2h_ready, d2h_mutex;
  unsigned char* area;
  DWORD ticket;
  DWORD unit;
  DWORD handle_ticket;
  unsigned abandoned;
};

static char name_prefix[200];

static void fail_line(const char* format, ...) {
  va_list args;
  fputs("peer_client: ", stderr);
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
}

static void make_prefix(void) {
  const char* space = getenv("KX_SIM_NAMESPACE");
  size_t i;
  name_prefix[0] = '\0';
  if (space == NULL) return;
  if (strlen(space) >= sizeof name_prefix) {
    fail_line("KX_SIM_NAMESPACE is too long");
    exit(EXIT_USAGE);
  }
  strcpy(name_prefix, space);
  for (i = 0; name_prefix[i] != '\0'; ++i) {
    if (name_prefix[i] == '\\') name_prefix[i] = '_';
  }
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

static HANDLE open_event(const char* name) {
  char buffer[256];
  HANDLE h = OpenEventA(EVENT_ALL_ACCESS, FALSE, full_name(name, buffer, sizeof buffer));
  if (h == NULL) {
    fail_line("OpenEventA(\"%s\") failed, error %lu", buffer, (unsigned long)GetLastError());
    exit(EXIT_NO_OBJECTS);
  }
  return h;
}

static HANDLE open_mutex(const char* name) {
  char buffer[256];
  HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, full_name(name, buffer, sizeof buffer));
  if (h == NULL) {
    fail_line("OpenMutexA(\"%s\") failed, error %lu", buffer, (unsigned long)GetLastError());
    exit(EXIT_NO_OBJECTS);
  }
  return h;
}

static HANDLE open_section(const char* name) {
  char buffer[256];
  HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, full_name(name, buffer, sizeof buffer));
  if (h == NULL) {
    fail_line("OpenFileMappingA(\"%s\") failed, error %lu", buffer, (unsigned long)GetLastError());
    exit(EXIT_NO_OBJECTS);
  }
  return h;
}

static unsigned char* map_section(HANDLE section, SIZE_T size, const char* what) {
  unsigned char* view = (unsigned char*)MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size);
  if (view == NULL) {
    fail_line("MapViewOfFile(%s) failed, error %lu", what, (unsigned long)GetLastError());
    exit(EXIT_NO_OBJECTS);
  }
  return view;
}

/* Takes the host-to-device mutex; an abandoned mutex is ours all the same. */
static void take_mutex(struct connection* c) {
  DWORD result = WaitForSingleObject(c->h2d_mutex, WAIT_LIMIT_MS);
  if (result == WAIT_ABANDONED) {
    ++c->abandoned;
    return;
  }
  if (result != WAIT_OBJECT_0) {
    fail_line("waiting for the host-to-device mutex gave 0x%lx, error %lu", (unsigned long)result,
              (unsigned long)GetLastError());
    exit(EXIT_MUTEX);
  }
}

/* One message: header, the record for 'I', trigger, wait for ready, reply. */
static void exchange(struct connection* c, char command, unsigned char* record) {
  DWORD size = record != NULL ? get_word(record) : 0;
  DWORD result;
  take_mutex(c);
  put_word(c->area + 0, (DWORD)command);
  put_word(c->area + 4, GetCurrentProcessId());
  put_word(c->area + 8, GetCurrentThreadId());
  put_word(c->area + 12, c->ticket);
  put_word(c->area + 16, c->unit);
  put_word(c->area + 20, 0);
  if (record != NULL) memcpy(c->area + RECORD_OFFSET, record, size);
  ResetEvent(c->h2d_ready);
  SetEvent(c->h2d_trigger);
  result = WaitForSingleObject(c->h2d_ready, WAIT_LIMIT_MS);
  if (result != WAIT_OBJECT_0) {
    fail_line("no reply to '%c' within %u ms (wait gave 0x%lx)", command, WAIT_LIMIT_MS,
              (unsigned long)result);
    ReleaseMutex(c->h2d_mutex);
    exit(EXIT_NO_REPLY);
  }
  if (command == 'O') {
    c->ticket = get_word(c->area + 12);
    c->unit = 0xffffffffu;
  }
  if (record != NULL) memcpy(record, c->area + RECORD_OFFSET, size);
  ReleaseMutex(c->h2d_mutex);
}

static void connect_to_simulator(struct connection* c) {
  MEMORY_BASIC_INFORMATION region;
  memset(c, 0, sizeof *c);
  c->map = open_section("QMXSIMULATOR_MAP");
  c->view = map_section(c->map, MAIN_SIZE, "main section");
  c->status_map = open_section("QMXSIMULATOR_STATUSMAP");
  c->status_view = map_section(c->status_map, 0, "status section");
  if (VirtualQuery(c->status_view, &region, sizeof region) < sizeof region) {
    fail_line("VirtualQuery on the status view failed, error %lu", (unsigned long)GetLastError());
    exit(EXIT_NO_OBJECTS);
  }
  c->status_size = region.RegionSize;
  c->d2h_trigger = open_event("QMXSIMULATOR_DEVICE2HOST_TRIGGER");
  c->d2h_ready = open_event("QMXSIMULATOR_DEVICE2HOST_READY");
  c->d2h_mutex = open_mutex("QMXSIMULATOR_DEVICE2HOST_MUTEX");
  c->h2d_trigger = open_event("QMXSIMULATOR_HOST2DEVICE_TRIGGER");
  c->h2d_ready = open_event("QMXSIMULATOR_HOST2DEVICE_READY");
  c->h2d_mutex = open_mutex("QMXSIMULATOR_HOST2DEVICE_MUTEX");
  c->area = c->view + AREA_OFFSET;
  exchange(c, 'O', NULL);
}

static void disconnect(struct connection* c) {
  HANDLE objects[6];
  size_t i;
  exchange(c, 'C', NULL);
  objects[0] = c->h2d_trigger;
  objects[1] = c->h2d_ready;
  objects[2] = c->h2d_mutex;
  objects[3] = c->d2h_trigger;
  objects[4] = c->d2h_ready;
  objects[5] = c->d2h_mutex;
  for (i = 0; i < 6; ++i) CloseHandle(objects[i]);
  UnmapViewOfFile(c->status_view);
  CloseHandle(c->status_map);
  UnmapViewOfFile(c->view);
  CloseHandle(c->map);
}

/* The open request (64 bytes): program 1, type 0, card 0, no channel. The
 * reply gives the ticket that every later record carries in flight. */
static void send_open_request(struct connection* c) {
  unsigned char record[64];
  DWORD status;
  memset(record, 0, sizeof record);
  put_word(record + 0, sizeof record);
  put_word(record + 4, RECORD_MARK);
  put_word(record + 8, REQUEST_OPEN);
  put_word(record + 16, 1);
  exchange(c, 'I', record);
  status = get_word(record + 12);
  if (status != 0 && status != 0xffffffffu) {
    fail_line("the open request was refused with status %ld", (long)(LONG)status);
    exit(EXIT_OPEN_REFUSED);
  }
  if (get_word(record + 0) != sizeof record || get_word(record + 8) != REQUEST_OPEN) {
    fail_line("the open reply came back as size %lu code %lu", (unsigned long)get_word(record + 0),
              (unsigned long)get_word(record + 8));
    exit(EXIT_DAMAGED_REPLY);
  }
  c->handle_ticket = get_word(record + 24);
  c->unit = (get_word(record + 24) >> 24) & 15u;
}

/* One query record (28 bytes); the parameter carries the query's number so
 * that a reply to another client's record shows. */
static DWORD query(struct connection* c, DWORD code, DWORD parameter) {
  unsigned char record[28];
  DWORD status;
  memset(record, 0, sizeof record);
  put_word(record + 0, sizeof record);
  put_word(record + 4, c->handle_ticket);
  put_word(record + 8, REQUEST_QUERY);
  put_word(record + 16, code);
  put_word(record + 20, parameter);
  exchange(c, 'I', record);
  if (get_word(record + 0) != sizeof record || get_word(record + 8) != REQUEST_QUERY ||
      get_word(record + 16) != code || get_word(record + 20) != parameter) {
    fail_line(
        "query %lu: the reply is size %lu code %lu query %lu parameter %lu, not %lu %lu %lu %lu",
        (unsigned long)parameter, (unsigned long)get_word(record + 0),
        (unsigned long)get_word(record + 8), (unsigned long)get_word(record + 16),
        (unsigned long)get_word(record + 20), (unsigned long)sizeof record,
        (unsigned long)REQUEST_QUERY, (unsigned long)code, (unsigned long)parameter);
    exit(EXIT_DAMAGED_REPLY);
  }
  status = get_word(record + 12);
  if (status != 0 && status != 0xffffffffu) {
    fail_line("query %lu (code %lu) failed with status %ld", (unsigned long)parameter,
              (unsigned long)code, (long)(LONG)status);
    exit(EXIT_QUERY_FAILED);
  }
  return get_word(record + 24);
}

static int parse_number(const char* text, long* value) {
  char* end = NULL;
  *value = strtol(text, &end, 0);
  return end != text && *end == '\0';
}

static int usage(void) {
  fputs("usage: peer_client queries COUNT DEVTYPE SERIAL | hold-and-die | hold SECONDS\n", stderr);
  return EXIT_USAGE;
}

static int run_queries(long count, long devtype, long serial) {
  struct connection c;
  long i;
  connect_to_simulator(&c);
  send_open_request(&c);
  for (i = 0; i < count; ++i) {
    const DWORD code = (i % 2 == 0) ? QUERY_DEVTYPE : QUERY_SERIALNUMBER;
    const DWORD expected = (DWORD)((i % 2 == 0) ? devtype : serial);
    const DWORD value = query(&c, code, (DWORD)i);
    if (value != expected) {
      fail_line("query %ld (code %lu) answered %lu, expected %lu", i, (unsigned long)code,
                (unsigned long)value, (unsigned long)expected);
      return EXIT_WRONG_VALUE;
    }
  }
  disconnect(&c);
  printf("peer_client: %ld queries answered, mutex found abandoned %u time(s)\n", count,
         c.abandoned);
  fflush(stdout);
  return 0;
}

/* Connects, takes the mutex and never gives it back: either by exiting at
 * once or by waiting to be killed. */
static int hold_mutex(long seconds) {
  struct connection c;
  HANDLE never;
  connect_to_simulator(&c);
  take_mutex(&c);
  printf("peer_client: holding the mutex\n");
  fflush(stdout);
  if (seconds < 0) ExitProcess(0);
  never = CreateEventA(NULL, TRUE, FALSE, NULL);
  WaitForSingleObject(never, (DWORD)seconds * 1000u);
  fail_line("held the mutex for %ld s and was not killed", seconds);
  return EXIT_HOLD_LIMIT;
}

int main(int argc, char** argv) {
  long count, devtype, serial, seconds;
  make_prefix();
  if (argc == 5 && strcmp(argv[1], "queries") == 0) {
    if (!parse_number(argv[2], &count) || count < 0 || !parse_number(argv[3], &devtype) ||
        !parse_number(argv[4], &serial))
      return usage();
    return run_queries(count, devtype, serial);
  }
  if (argc == 2 && strcmp(argv[1], "hold-and-die") == 0) return hold_mutex(-1);
  if (argc == 3 && strcmp(argv[1], "hold") == 0) {
    if (!parse_number(argv[2], &seconds) || seconds < 0) return usage();
    return hold_mutex(seconds);
  }
  return usage();
}
