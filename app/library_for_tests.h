// The Oculon library as the application's tests reach it: bound by name
// from the test program's folder, once.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/oculon_binding.h"

namespace roadmind {

inline OculonBinding& library() {
  static OculonBinding binding = [] {
    OculonBinding b;
    std::string error;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    if (!b.open(folder, error) || !b.verify(error)) ADD_FAILURE() << error;
    return b;
  }();
  return binding;
}

}  // namespace roadmind
