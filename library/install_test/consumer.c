/* An outside program built against the installed library through
 * pkg-config: the header's version must be the loaded library's, and the
 * library must teach and recognise. */
#include <stdio.h>

#include <oculon.h>

int main(void) {
  const int32_t loaded = NX_Version();
  printf("header %d, library %d\n", OCULON_VERSION, (int)loaded);
  if (loaded != OCULON_VERSION) return 1;

  uint16_t vector[OCULON_COMPONENTS];
  for (int i = 0; i < OCULON_COMPONENTS; ++i) vector[i] = (uint16_t)i;
  NX_Init();
  NX_RecoVector(vector, OCULON_COMPONENTS);
  NX_Write(REG_CATEGORY, 7);
  const uint16_t category = NX_RecoVector(vector, OCULON_COMPONENTS);
  printf("committed %u, recognised category %u\n", NX_Read(REG_COMMITTED), category);
  return NX_Read(REG_COMMITTED) == 1 && category == 7 ? 0 : 1;
}
