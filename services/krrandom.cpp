/*
 * Produces streams of 30-bit values by lagged subtraction and turns them into bounded integers,
 * fractions and booleans. init must run before any draw: it allocates one block for state and
 * output buffer, and ran_start fills the state from the seed. Draws then walk next along the
 * buffer until a negative marker makes ran_arr_cycle refill it through ran_array. The script
 * functions draw from the generator passed as their first argument.
 */
#include "services/krrandom.h"

#include <cmath>

#include "base/krutil.h"
#include "binding/krfunctions.h"

static constexpr int KK = KRRandomGenerator::kLongLag;
static constexpr int LL = KRRandomGenerator::kShortLag;
static constexpr int32_t MM = 1 << 30;
static constexpr int TT = 70;
static constexpr int QUALITY = KRRandomGenerator::kBufferSize;

// Operands lie in [0, 2^30), so the subtraction cannot overflow, and the mask wraps a negative
// result: 3 - 5 gives 1073741822.
static inline int32_t mod_diff(int32_t x, int32_t y) { return (x - y) & (MM - 1); }

// What next points at when the buffer must be refilled.
static const int32_t ran_arr_started = -1;

KRRandomGenerator::~KRRandomGenerator() { delete[] state; }

void KRRandomGenerator::init(lua_State*) {
  delete[] state;
  state = new int32_t[KK + QUALITY];
  buffer = state + KK;
  ran_start(seed);
}

// aa needs room for at least KK values. The last two loops run the recurrence KK values past n and
// keep them as the new state, so the next call continues the sequence.
void KRRandomGenerator::ran_array(int32_t* aa, int n) {
  int32_t* ran_x = state;
  int i, j;
  for (j = 0; j < KK; j++) aa[j] = ran_x[j];
  for (; j < n; j++) aa[j] = mod_diff(aa[j - KK], aa[j - LL]);
  for (i = 0; i < LL; i++, j++) ran_x[i] = mod_diff(aa[j - KK], aa[j - LL]);
  for (; i < KK; i++, j++) ran_x[i] = mod_diff(aa[j - KK], ran_x[i - LL]);
}

void KRRandomGenerator::ran_start(int32_t seed_value) {
  int32_t* ran_x = state;
  int t, j;
  int32_t x[KK + KK - 1];
  // Only the low 30 bits of the seed matter; unsigned arithmetic keeps the
  // extreme seeds defined.
  uint32_t s = static_cast<uint32_t>(seed_value);
  int32_t ss = static_cast<int32_t>((s + 2) & static_cast<uint32_t>(MM - 2));
  for (j = 0; j < KK; j++) {
    x[j] = ss;
    ss <<= 1;
    // Moves the top bit round to bit 1, keeping ss even and below MM: 536870912 doubles to
    // 1073741824, which becomes 2.
    if (ss >= MM) ss -= MM - 2;
  }
  x[1]++;
  for (ss = static_cast<int32_t>(s & static_cast<uint32_t>(MM - 1)), t = TT - 1; t;) {
    for (j = KK - 1; j > 0; j--) x[j + j] = x[j], x[j + j - 1] = 0;
    // Folds places 198 to 100 into the lower ones, highest first, because 198 folds into 135,
    // which must itself be folded later.
    for (j = KK + KK - 2; j >= KK; j--) {
      x[j - (KK - LL)] = mod_diff(x[j - (KK - LL)], x[j]);
      x[j - KK] = mod_diff(x[j - KK], x[j]);
    }
    if (ss & 1) {
      for (j = KK; j > 0; j--) x[j] = x[j - 1];
      x[0] = x[KK];
      x[LL] = mod_diff(x[LL], x[KK]);
    }
    if (ss) {
      ss >>= 1;
    } else {
      t--;
    }
  }
  for (j = 0; j < LL; j++) ran_x[j + KK - LL] = x[j];
  for (; j < KK; j++) ran_x[j - LL] = x[j];
  for (j = 0; j < 10; j++) ran_array(x, KK + KK - 1);
  next = &ran_arr_started;
}

int32_t KRRandomGenerator::ran_arr_cycle() {
  ran_array(buffer, QUALITY);
  // The marker ends the readable part after 100 of the 1009 values; buffer[0] is returned at once,
  // so next starts at buffer[1].
  buffer[KK] = -1;
  next = buffer + 1;
  return buffer[0];
}

int32_t KRRandomGenerator::next_raw() { return *next >= 0 ? *next++ : ran_arr_cycle(); }

int32_t KRRandomGenerator::next_int(int32_t n) {
  if (n < 1) {
    krLog("nextInt needs a bound of at least 1, got %d", n);
    krAbort();
  }
  // Fills in all bits below the highest set one. For n = 10, 9 becomes 15, and masked draws of 10
  // to 15 are rejected, which keeps the result uniform.
  uint32_t mask = static_cast<uint32_t>(n - 1);
  mask |= mask >> 1;
  mask |= mask >> 2;
  mask |= mask >> 4;
  mask |= mask >> 8;
  mask |= mask >> 16;
  for (;;) {
    uint32_t value = static_cast<uint32_t>(next_raw());
    // Raw values have 30 bits; a larger bound takes one more draw for the top bits.
    if (mask >= static_cast<uint32_t>(MM)) value |= static_cast<uint32_t>(next_raw()) << 30;
    value &= mask;
    if (value < static_cast<uint32_t>(n)) return static_cast<int32_t>(value);
  }
}

float KRRandomGenerator::next_float() {
  // The largest raw values would round up to 1 in single precision.
  float value = static_cast<float>(next_raw() * (1.0 / MM));
  return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

double KRRandomGenerator::next_double() { return next_raw() * (1.0 / MM); }

bool KRRandomGenerator::next_bool() { return (next_raw() >> 27) & 1; }

bool krRandomQuickCheck() {
  KRRandomGenerator generator;
  generator.seed = 310952;
  generator.init(nullptr);
  int32_t a[2009];
  // 2009 * 1009 values precede the last call here and 1009 * 2009 in the second pass, so a[0] is
  // the same element for both block lengths.
  for (int m = 0; m < 2010; m++) generator.ran_array(a, 1009);
  bool first = a[0] == 995235265;
  generator.ran_start(310952);
  for (int m = 0; m < 1010; m++) generator.ran_array(a, 2009);
  return first && a[0] == 995235265;
}

// --- script access ---

KR_CLASS(KRRandomGenerator, "kr.Random", "kr.Object",
         KR_FIELD(seed));

// kr.NextRandomInt(rng, n): an integer from 0 to n - 1.
KR_FUNCTION(NextRandomInt) {
  krLuaCheckNArgs(L, 2);
  KRRandomGenerator* generator = kr_expect_KRRandomGenerator(L, 1);
  lua_Number n = luaL_checknumber(L, 2);
  // Written as a negation so that NaN is refused too. The cast then drops any fraction: 2.7 acts
  // as 2.
  if (!(n >= 1 && n <= INT32_MAX)) {
    return luaL_error(L, "kr.NextRandomInt needs n from 1 to 2147483647, got %f", n);
  }
  lua_pushinteger(L, generator->next_int(static_cast<int32_t>(n)));
  return 1;
}

// kr.NextRandomNumber(rng): a number in [0, 1).
KR_FUNCTION(NextRandomNumber) {
  krLuaCheckNArgs(L, 1);
  lua_pushnumber(L, kr_expect_KRRandomGenerator(L, 1)->next_double());
  return 1;
}

KR_FUNCTION(NextRandomBool) {
  krLuaCheckNArgs(L, 1);
  lua_pushboolean(L, kr_expect_KRRandomGenerator(L, 1)->next_bool());
  return 1;
}
