// The platform's keyed store of pickles; on the desktop they are files.
#pragma once

class KRPickler;
class KRUnpickler;

bool krStorePickledData(const char* key, const KRPickler* pickler);
// A new unpickler owned by the caller, or null when the key holds nothing.
KRUnpickler* krRetrievePickledData(const char* key);
bool krHasPickledData(const char* key);
// Moves the key's damaged pickle out of the way, keeping it, with one line.
void krSetAsideDamagedData(const char* key, const char* why);
