/* The public interface used from C through the shared library. */
#include <stdio.h>
#include <stdlib.h>

#include "oculon.h"

static int failures = 0;

#define CHECK_EQ(actual, expected)                                                              \
  do {                                                                                          \
    long a_ = (long)(actual), e_ = (long)(expected);                                            \
    if (a_ != e_) {                                                                             \
      fprintf(stderr, "%s:%d: %s is %ld, expected %ld\n", __FILE__, __LINE__, #actual, a_, e_); \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

static void test_registers_before_and_after_init(void) {
  uint16_t v[256];
  for (int i = 0; i < 256; ++i) v[i] = 7;
  CHECK_EQ(NX_Read(REG_IDENTITY), 18);
  CHECK_EQ(NX_Write(REG_RESET_POINTER, 0), 2048);
  CHECK_EQ(NX_RecoVector(v, 256), 0xFFFF);
  CHECK_EQ(NX_Read(REG_LAST_DISTANCE), 0);
  CHECK_EQ(NX_Init(), 2048);
  CHECK_EQ(NX_Write(REG_RESET_POINTER, 0), 0);
  CHECK_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 16384);
  CHECK_EQ(NX_Read(REG_ROI_LEFT), 200);
}

static void test_teach_and_recognise(void) {
  uint16_t a[256], b[256];
  for (int i = 0; i < 256; ++i) {
    a[i] = 10;
    b[i] = 250; /* 61440 away: beyond the field of 0x8000 */
  }
  NX_Init();
  NX_Write(REG_MAX_INFLUENCE_FIELD, (uint16_t)-32768);
  CHECK_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 0x8000);
  NX_RecoVector(a, 256);
  NX_Write(REG_CATEGORY, 360);
  CHECK_EQ(NX_Read(REG_COMMITTED), 1);
  CHECK_EQ(NX_RecoVector(a, 256), 360);
  CHECK_EQ(NX_Read(REG_LAST_DISTANCE), 0);
  CHECK_EQ(NX_Read(REG_STATUS), STATUS_IDENTIFIED);
  /* Count 300 broadcasts 256 components. */
  CHECK_EQ(NX_RecoVector(b, 300), 0xFFFF);
  CHECK_EQ(NX_Read(REG_LAST_DISTANCE), 0xFFFF);
  NX_Write(REG_COMMITTED, 0);
  CHECK_EQ(NX_Read(REG_COMMITTED), 0);
  CHECK_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 0x4000);
}

/* The library the program runs with is the one its header describes, and
 * asking changes no register (it works before NX_Init too). */
static void test_version_matches_header(void) {
  CHECK_EQ(NX_Version(), OCULON_VERSION);
  CHECK_EQ(OCULON_VERSION / 10000, OCULON_VERSION_MAJOR);
  CHECK_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 0);
}

/* Two engines and the process engine keep their own networks; the calling
 * thread works on whichever it selected, and a destroyed current engine
 * gives the thread back the process engine. */
static void test_engines_of_their_own(void) {
  uint16_t a[256];
  for (int i = 0; i < 256; ++i) a[i] = 40;
  NX_Init();
  OculonEngine *first = NX_CreateEngine(1);
  OculonEngine *second = NX_CreateEngine(1);
  CHECK_EQ(first != NULL && second != NULL, 1);
  CHECK_EQ(NX_CreateEngine(0) == NULL, 1);
  CHECK_EQ(NX_CreateEngine(32) == NULL, 1);
  CHECK_EQ(NX_SelectEngine(first) == NULL, 1);
  CHECK_EQ(NX_EngineChips(), 1);
  CHECK_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 0); /* a new engine is in the load state */
  CHECK_EQ(NX_Init(), 2048);
  NX_RecoVector(a, 256);
  NX_Write(REG_CATEGORY, 7);
  CHECK_EQ(NX_SelectEngine(second) == first, 1);
  NX_Init();
  CHECK_EQ(NX_RecoVector(a, 256), 0xFFFF);
  CHECK_EQ(NX_SelectEngine(NULL) == second, 1);
  CHECK_EQ(NX_Read(REG_COMMITTED), 0);
  NX_SelectEngine(first);
  CHECK_EQ(NX_RecoVector(a, 256), 7);
  NX_DestroyEngine(first);
  CHECK_EQ(NX_Read(REG_COMMITTED), 0); /* the process engine again */
  NX_DestroyEngine(second);
  NX_DestroyEngine(NULL);
}

/* A file that is not knowledge is refused before anything is loaded. */
static void test_check_before_loading(void) {
  uint16_t a[256], chips = 0;
  const char *good = "c_api_test_good.brn", *bad = "c_api_test_bad.brn";
  FILE *f;
  for (int i = 0; i < 256; ++i) a[i] = 90;
  NX_Init();
  NX_RecoVector(a, 256);
  NX_Write(REG_CATEGORY, 3);
  CHECK_EQ(NX_SaveBRN(good), 1);
  f = fopen(bad, "wb");
  fputs("not a network\n", f);
  fclose(f);
  CHECK_EQ(NX_CheckBRN(good, &chips), 1);
  CHECK_EQ(chips, 1);
  CHECK_EQ(NX_LastFileError()[0], 0);
  CHECK_EQ(NX_CheckBRN(bad, NULL), -1);
  CHECK_EQ(NX_LastFileError()[0] != 0, 1);
  CHECK_EQ(NX_Read(REG_COMMITTED), 1);
  remove(good);
  remove(bad);
}

int main(void) {
  test_version_matches_header();
  test_registers_before_and_after_init();
  test_teach_and_recognise();
  test_engines_of_their_own();
  test_check_before_loading();
  if (failures) {
    fprintf(stderr, "%d failed\n", failures);
    return EXIT_FAILURE;
  }
  puts("c_api_test: all checks passed");
  return EXIT_SUCCESS;
}
