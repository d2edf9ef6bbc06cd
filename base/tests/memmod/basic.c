// The main test library: imports from libc and libm, pointers in initialised data, a function pointer
// table, calls between its own exported functions, a large zeroed buffer, and init/fini functions of
// every kind, each reporting to the host through an optional hook.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Defined by the test program when it exports it; null otherwise.
extern void memmod_host_event(const char* what) __attribute__((weak));
// Defined nowhere: must resolve to null.
extern int memmod_nowhere(void) __attribute__((weak));

static void Report(const char* what) {
  if (memmod_host_event)
    memmod_host_event(what);
}

int memmod_value = 42;
static int gCalls;
static char gBuffer[1 << 16];
static const char* gGreeting = "hello from the mapped image";
static const char* const kWords[] = {"alpha", "beta", "gamma"};

int memmod_add(int a, int b) {
  return a + b;
}
int memmod_sub(int a, int b) {
  return a - b;
}
int memmod_mul(int a, int b) {
  return a * b;
}

// Default visibility under -fPIC: this call goes through the PLT and must bind to our own memmod_add.
int memmod_twice(int x) {
  return memmod_add(x, x);
}

// A table of our own exported functions (R_X86_64_64 against their symbols) in read-only-after-load data.
static int (*const kOps[])(int, int) = {memmod_add, memmod_sub, memmod_mul};
// A libc function stored in data.
static size_t (*const kLength)(const char*) = strlen;

int memmod_apply(int op, int a, int b) {
  if (op < 0 || op >= (int)(sizeof kOps / sizeof kOps[0]))
    return -1;
  return kOps[op](a, b);
}

const char* memmod_word(int i) {
  return i >= 0 && i < 3 ? kWords[i] : NULL;
}
const char* memmod_greeting(void) {
  return gGreeting;
}
size_t memmod_length(const char* text) {
  return kLength(text);
}
const void* memmod_relro_address(void) {
  return kWords;
}
void* memmod_data_address(void) {
  return &gGreeting;
}
int memmod_count(void) {
  return ++gCalls;
}
int memmod_has_nowhere(void) {
  return memmod_nowhere != 0;
}

int memmod_format(char* out, size_t size, int value) {
  return snprintf(out, size, "value=%d", value);
}

double memmod_cbrt(double x) {
  return cbrt(x);
}

int memmod_buffer_is_zero(void) {
  for (size_t i = 0; i < sizeof gBuffer; ++i)
    if (gBuffer[i] != 0)
      return 0;
  memset(gBuffer, 0x5a, sizeof gBuffer);
  return 1;
}

static int Compare(const void* a, const void* b) {
  return *(const int*)a - *(const int*)b;
}

// qsort calls back into the mapped code.
int memmod_sort_sum(void) {
  int* values = malloc(5 * sizeof *values);
  if (values == NULL)
    return -1;
  const int input[] = {9, 3, 7, 1, 5};
  memcpy(values, input, sizeof input);
  qsort(values, 5, sizeof *values, Compare);
  int sorted = 1;
  for (int i = 1; i < 5; ++i)
    sorted = sorted && values[i - 1] <= values[i];
  const int result = sorted ? values[0] * 10000 + values[4] : -1;
  free(values);
  return result;
}

__attribute__((constructor)) static void OnConstruct(void) {
  Report("constructor");
}
__attribute__((destructor)) static void OnDestruct(void) {
  Report("destructor");
}

static void OnInitArray(void) {
  Report("init_array");
}
static void OnFiniArray(void) {
  Report("fini_array");
}
__attribute__((section(".init_array"), used)) static void (*kInitEntry)(void) = OnInitArray;
__attribute__((section(".fini_array"), used)) static void (*kFiniEntry)(void) = OnFiniArray;
