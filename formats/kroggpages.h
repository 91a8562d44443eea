// The framing check of an Ogg file: every byte belongs to a complete page
// whose checksum matches. The decoder would skip a damaged page or stop at
// a cut one and play the rest; a damaged file is refused whole instead.
#pragma once

bool krOggPagesIntact(const unsigned char* data, int size);
