// Caps the address space of the process at what it maps now plus some
// headroom, for tests that run out of memory inside a death-test child.
// AddressSanitizer maps terabytes of shadow memory, so such tests are
// skipped under it.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define KR_SKIP_WITHOUT_MEMORY_LIMITS() GTEST_SKIP() << "address-space limits do not work under ASan"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_SKIP_WITHOUT_MEMORY_LIMITS() GTEST_SKIP() << "address-space limits do not work under ASan"
#endif
#endif
#ifndef KR_SKIP_WITHOUT_MEMORY_LIMITS
#define KR_SKIP_WITHOUT_MEMORY_LIMITS() static_cast<void>(0)
#endif

inline void limit_address_space(size_t headroom) {
  unsigned long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm || fscanf(statm, "%lu", &pages) != 1) _exit(3);
  fclose(statm);
  rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
  struct rlimit cap = {limit, limit};
  if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(4);
}
