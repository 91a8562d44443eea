#include "persist/krstore.h"

#include <string>

#include "base/kroutside.h"
#include "persist/krfilestore.h"
#include "persist/krpickle.h"

// A replay leaves the saves as they are; its game reads what the recorded
// game read.
bool krStorePickledData(const char* key, const KRPickler* pickler) {
  return krOutsideReplaying() || krStorePickledDataFile(key, pickler);
}

// What a retrieve saw, as one text: empty for no stored pickle, otherwise
// 'p' and the pickle's bytes.
KRUnpickler* krRetrievePickledData(const char* key) {
  KRUnpickler* live = krOutsideReplaying() ? nullptr : krRetrievePickledDataFile(key);
  std::string text = live ? "p" + std::string(reinterpret_cast<const char*>(live->data), live->size) : "";
  std::string seen = krOutsideText((std::string("saved ") + key).c_str(), text);
  if (seen == text) return live;
  delete live;
  if (seen.empty()) return nullptr;
  return new KRUnpickler(seen.data() + 1, static_cast<int32_t>(seen.size() - 1));
}

bool krHasPickledData(const char* key) {
  return krOutsideBool((std::string("saved? ") + key).c_str(), krPickledDataFileExists(key));
}

void krSetAsideDamagedData(const char* key, const char* why) {
  if (!krOutsideReplaying()) krSetAsideDamagedDataFile(key, why);
}
