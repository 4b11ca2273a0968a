// An outside C++ program built against the installed library through
// find_package(Oculon): the header's version must be the loaded library's,
// and a knowledge file must go out and come back.
#include <oculon.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int32_t loaded = NX_Version();
  std::printf("header %d, library %d\n", OCULON_VERSION, static_cast<int>(loaded));
  if (loaded != OCULON_VERSION) return 1;

  uint16_t vector[OCULON_COMPONENTS] = {};
  NX_Init();
  for (uint16_t category = 1; category <= 3; ++category) {
    vector[0] = static_cast<uint16_t>(100 * category);
    NX_RecoVector(vector, OCULON_COMPONENTS);
    NX_Write(REG_CATEGORY, category);
  }
  const std::string path = std::string(argv[1]) + "/three.brn";
  const uint16_t saved = NX_SaveBRN(path.c_str());
  NX_Init();
  const uint16_t loadedNeurons = NX_LoadBRN(path.c_str());
  std::printf("saved %u, loaded %u\n", saved, loadedNeurons);
  return saved == 3 && loadedNeurons == 3 ? 0 : 1;
}
