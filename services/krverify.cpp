#include "services/krverify.h"

void krDoVerify() {}
