// The framing check of an Ogg file: from the start, complete pages whose
// checksums match, then at most bytes that hold no page (the ID3v1 tag some
// taggers append). The decoder would skip a damaged page or stop at a cut
// one and play the rest; a damaged file is refused whole instead.
#pragma once

// The bytes the pages take, or 0 when the file is damaged or has no page.
int krOggPagesLength(const unsigned char* data, int size);
