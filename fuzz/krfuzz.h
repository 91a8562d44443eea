// Shared pieces of the fuzz targets. Each target is one reader of outside
// input, fed by libFuzzer (make fuzz) or by replay.cpp over files (make test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Writes the bytes to a file of that name in this process's scratch
// directory and returns its path.
std::string krFuzzWriteFile(const char* name, const uint8_t* data, size_t size);
// The scratch directory, created on first use; also the HOME of the process.
const std::string& krFuzzDirectory();

// Stops the process when a property every input must keep fails: libFuzzer
// reports it as a crash with the input that caused it.
void krFuzzRequire(bool holds, const char* what);
