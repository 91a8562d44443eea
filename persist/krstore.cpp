#include "persist/krstore.h"

#include "persist/krfilestore.h"

bool krStorePickledData(const char* key, const KRPickler* pickler) { return krStorePickledDataFile(key, pickler); }
KRUnpickler* krRetrievePickledData(const char* key) { return krRetrievePickledDataFile(key); }
bool krHasPickledData(const char* key) { return krPickledDataFileExists(key); }
void krSetAsideDamagedData(const char* key, const char* why) { krSetAsideDamagedDataFile(key, why); }
