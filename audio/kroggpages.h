// The framing check of an Ogg file: every byte belongs to a complete page
// whose checksum matches. The Vorbis decoder trusts its input and can crash
// on damaged headers, so damaged files never reach it.
#pragma once

bool krOggPagesIntact(const unsigned char* data, int size);
