#include "persist/krstore.h"

#include "persist/krfilestore.h"

bool krStorePickledData(const char* key, const KRPickler* pickler) { return krStorePickledDataFile(key, pickler); }
KRUnpickler* krRetrievePickledData(const char* key) { return krRetrievePickledDataFile(key); }
bool krHasPickledData(const char* key) { return krPickledDataFileExists(key); }
void krSetAsideDamagedData(const char* key, const char* why) { krSetAsideDamagedDataFile(key, why); }

// --- typed store ---

static constexpr int kNoStoredValue = 5;

void krStoreString(const char*, const char*) {}
void krStoreDouble(const char*, double) {}
void krStoreFloat(const char*, float) {}
void krStoreInt(const char*, int) {}
void krStoreBool(const char*, bool) {}
int krGetStoredValueType(const char*) { return kNoStoredValue; }

char* krRetrieveString(const char*) {
  char* empty = new char[1];
  empty[0] = '\0';
  return empty;
}

double krRetrieveDouble(const char*) { return 0.0; }
float krRetrieveFloat(const char*) { return 0.0f; }
int krRetrieveInt(const char*) { return 0; }
bool krRetrieveBool(const char*) { return false; }
void krUnstore(const char*) {}
