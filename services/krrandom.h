// Seeded random streams: Knuth's lagged-Fibonacci generator ran_array with
// the 2002 ran_start, each generator on its own state.
#pragma once

#include <cstdint>

#include "binding/krobject.h"

// Script class "kr.Random"; its one field is "seed".
class KRRandomGenerator : public KRObject {
 public:
  static constexpr int kLongLag = 100;
  static constexpr int kShortLag = 37;
  static constexpr int kBufferSize = 1009;

  KRRandomGenerator() = default;
  ~KRRandomGenerator() override;
  KRRandomGenerator(const KRRandomGenerator&) = delete;
  KRRandomGenerator& operator=(const KRRandomGenerator&) = delete;

  // Allocates the state and seeds it with seed (the state is not used).
  void init(lua_State* L) override;

  void ran_start(int32_t seed_value);
  void ran_array(int32_t* destination, int count);
  int32_t ran_arr_cycle();

  // Uniform on [0, n); n must be at least 1.
  int32_t next_int(int32_t n);
  float next_float();
  double next_double();
  bool next_bool();

  int32_t seed = 0;
  // The generator state (kLongLag values), then the output buffer.
  int32_t* state = nullptr;
  int32_t* buffer = nullptr;
  const int32_t* next = nullptr;

 private:
  int32_t next_raw();
};

KR_DECLARE_CLASS(KRRandomGenerator);

// True when ran_array reproduces the published check values.
bool krRandomQuickCheck();
