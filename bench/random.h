#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace parlino {

// splitmix64: tiny, fast and identical on every platform, unlike the
// standard distributions, so a generated library depends only on its seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  int between(int low, int high) {                                         // inclusive
    return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
  }
  bool chance(double p) { return unit() < p; }
  // One element of a non-empty array.
  template <typename T, size_t N>
  const T& pick(const T (&values)[N]) {
    return values[next() % N];
  }

 private:
  uint64_t state_;
};

// A version 4 UUID in upper case, as the app writes its ids.
inline std::string uuid(Random& random) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const uint64_t high = random.next();
  const uint64_t low = random.next();
  std::string out;
  for (int i = 0; i < 32; ++i) {
    int nibble = static_cast<int>(((i < 16 ? high : low) >> (4 * (15 - i % 16))) & 0xF);
    if (i == 12) nibble = 4;                 // version 4
    if (i == 16) nibble = 8 | (nibble & 3);  // RFC 4122 variant
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += kHex[nibble];
  }
  return out;
}

}  // namespace parlino
