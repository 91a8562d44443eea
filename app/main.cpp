#include <malloc.h>
#include <signal.h>

#include "app/krclient.h"

// Drawing frees and takes back the same large blocks every frame (the batch,
// and the driver's buffers on each texture switch). glibc would hand them to
// the kernel and fault them in again each time; keeping them costs no more
// memory than the frame's peak.
static void keep_freed_memory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

int main(int argc, char** argv) {
  keep_freed_memory();
  // Past a file-size limit a write fails with EFBIG, which a save reports
  // and survives; the signal would end the game instead.
  signal(SIGXFSZ, SIG_IGN);
  return krClientMain(argc, argv);
}
