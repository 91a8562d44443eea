// The engine's version, written into the build when it is configured.
#pragma once

// The project version, followed by the commit when the source was a git
// checkout, for example "0.1.0 (commit 1a2b3c4d5e6f)".
extern const char* const kKRVersion;
