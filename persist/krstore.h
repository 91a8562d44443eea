// The platform's keyed stores: pickles under a key, and a typed key-value
// store. On the desktop the pickles are files and the typed store is inert.
#pragma once

class KRPickler;
class KRUnpickler;

bool krStorePickledData(const char* key, const KRPickler* pickler);
// A new unpickler owned by the caller, or null when the key holds nothing.
KRUnpickler* krRetrievePickledData(const char* key);
bool krHasPickledData(const char* key);
// Moves the key's damaged pickle out of the way, keeping it, with one line.
void krSetAsideDamagedData(const char* key, const char* why);

// The typed store keeps nothing here: every key reads as type 5 and as an
// empty or zero value.
void krStoreString(const char* key, const char* text);
void krStoreDouble(const char* key, double value);
void krStoreFloat(const char* key, float value);
void krStoreInt(const char* key, int value);
void krStoreBool(const char* key, bool value);
int krGetStoredValueType(const char* key);
// A new string owned by the caller (delete[]).
char* krRetrieveString(const char* key);
double krRetrieveDouble(const char* key);
float krRetrieveFloat(const char* key);
int krRetrieveInt(const char* key);
bool krRetrieveBool(const char* key);
void krUnstore(const char* key);
