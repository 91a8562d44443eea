// Script texts read once at start-up, so what runs is what was hashed.
#pragma once

void krLuaCacheAdd(const char* path, const char* text);
// The stored text or null.
const char* krLuaReadCache(const char* path);
