#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

// The command line both library generators share:
//
//   NAME OUTPUT.sqlite COUNT [SEED]
//
// The same COUNT and SEED always give the same rows.
template <typename Generate>
int generatorMain(int argc, char** argv, const char* name, uint64_t defaultSeed,
                  Generate generate) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.sqlite COUNT [SEED]\n", argv[0]);
    return 2;
  }
  try {
    const int64_t count = std::stoll(argv[2]);
    const uint64_t seed = argc == 4 ? std::stoull(argv[3]) : defaultSeed;
    const auto began = std::chrono::steady_clock::now();
    generate(std::string(argv[1]), count, seed);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began);
    std::fprintf(stderr, "%s: %lld dictations in %.1f s\n", argv[1], static_cast<long long>(count),
                 seconds.count());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    return 1;
  }
  return 0;
}
