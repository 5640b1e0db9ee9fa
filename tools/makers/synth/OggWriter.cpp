/*
 * Encodes PCM into an Ogg Vorbis stream held in memory. Samples go to the Vorbis encoder in
 * chunks, the blocks it releases become packets, and the packets are gathered into pages whose
 * bytes are appended to the result. The three header packets have to come first, and the size
 * comment has to be set before they are made.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace trs {

namespace {

// A page's header and body are separate buffers owned by the stream state, so they are copied
// before the next call on that stream.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

uint64_t DecodedBytes(const Pcm& pcm) { return uint64_t(pcm.Frames()) * uint64_t(pcm.channels) * 2u; }

uint32_t SerialFor(const std::string& name) {
    // The multiplication wraps at 32 bits, which the hash relies on. An empty name yields the
    // starting value.
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

std::vector<uint8_t> EncodeOgg(const Pcm& pcm, double quality, uint32_t serial) {
    std::vector<uint8_t> out;
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate <= 0 || pcm.Frames() == 0) return out;

    vorbis_info vi;
    vorbis_info_init(&vi);
    // The encoder may refuse a mix of rate, channels and quality. The result is then empty, but vi
    // still has to be cleared.
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, float(quality)) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    // One second of 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    const std::string size = std::to_string(DecodedBytes(pcm));
    vorbis_comment_add_tag(&vc, "ORIGSIZE", size.c_str());

    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(serial));

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // The headers stand on pages of their own, ahead of the audio.
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    const size_t frames = pcm.Frames();
    const size_t chunk = 1024;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            // The encoder takes one array per channel, so the interleaved samples are pulled
            // apart.
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < pcm.channels; c++)
                    buffer[c][i] = pcm.samples[(done + i) * size_t(pcm.channels) + size_t(c)];
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        }
        // The encoder buffers input, so a chunk may release no block or several; all that are
        // ready are drained before more is fed.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // pageout hands over full pages and keeps the rest queued, until the packet marked
                // as the last one forces the final page out.
                while (ogg_stream_pageout(&os, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            // Everything is out; anything still queued goes on a last page.
            while (ogg_stream_flush(&os, &page) != 0) Append(out, page);
            eos = true;
        }
    }

    // Cleared in reverse order of setup: the block and the encoder state refer to vi, so vi goes
    // last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace trs
