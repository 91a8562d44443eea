// Encodes a tone as Ogg Vorbis with libvorbisenc, so tests and benchmarks
// make files of any length and shape instead of shipping them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <vorbis/vorbisenc.h>

namespace ogg_tone {

inline void append_page(std::string* out, const ogg_page& page) {
  out->append(reinterpret_cast<const char*>(page.header), page.header_len);
  out->append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// seconds of a two-voice chord per channel at rate Hz, quality 0.4, as the
// logical stream serial (chained files need a new serial per stream).
inline std::string encode(double seconds, int rate, int channels = 2, int serial = 1) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) std::abort();
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  std::string out;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) append_page(&out, page);

  // Hands finished blocks to the stream and finished pages to out.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) append_page(&out, page);
      }
    }
  };
  const long frames = static_cast<long>(seconds * rate);
  for (long done = 0; done < frames;) {
    int n = static_cast<int>(std::min<long>(4096, frames - done));
    float** buffer = vorbis_analysis_buffer(&dsp, n);
    for (int i = 0; i < n; ++i) {
      double t = static_cast<double>(done + i) / rate;
      for (int c = 0; c < channels; ++c) {
        double low = 440 + 220 * c, high = c % 2 ? 90 : 1250;
        buffer[c][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * low * t) + 0.1 * std::sin(2 * M_PI * high * t));
      }
    }
    vorbis_analysis_wrote(&dsp, n);
    drain();
    done += n;
  }
  vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
  drain();
  while (ogg_stream_flush(&stream, &page)) append_page(&out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace ogg_tone
