// Ogg items from trsynth: one logical stream, the ORIGSIZE comment the game sizes its buffer
// by, the fixed serial number, and the samples themselves.

#include "OggWriter.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace trs;

namespace {

// A read position over a byte vector it does not own. The position must never pass the end,
// because ReadMem subtracts it from the size; both callbacks that move it keep to that.
struct Memory {
    const std::vector<uint8_t>* data;
    size_t pos;
};

// Follows the contract of fread: it copies what is left when less remains than was asked for and
// returns the number of whole elements, so 0 means the end. The final test avoids dividing by a
// zero element size.
size_t ReadMem(void* out, size_t size, size_t count, void* src) {
    Memory* m = static_cast<Memory*>(src);
    size_t n = std::min(count * size, m->data->size() - m->pos);
    std::memcpy(out, m->data->data() + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
}

int SeekMem(void* src, ogg_int64_t off, int whence) {
    Memory* m = static_cast<Memory*>(src);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->pos) : ogg_int64_t(m->data->size());
    // A seek to exactly the end is allowed, as vorbisfile goes there to find the length of the
    // stream. A refused seek leaves the position where it was.
    if (base + off < 0 || base + off > ogg_int64_t(m->data->size())) return -1;
    m->pos = size_t(base + off);
    return 0;
}

long TellMem(void* src) { return long(static_cast<Memory*>(src)->pos); }

// Holds what the decoder reports about an item. The total counts frames, while samples holds the
// channels interleaved and so has total times channels values.
struct Decoded {
    bool ok = false;
    int channels = 0;
    long rate = 0;
    long streams = 0;
    long serial = 0;
    ogg_int64_t total = 0;
    std::string origSize;
    std::vector<float> samples;
};

Decoded Decode(const std::vector<uint8_t>& item) {
    Decoded d;
    Memory m{&item, 0};
    // There is no close callback because the bytes belong to the caller.
    ov_callbacks cb = {ReadMem, SeekMem, nullptr, TellMem};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return d;
    d.ok = true;
    // A link of -1 asks for the current logical stream here, but for the whole file in
    // ov_pcm_total below.
    d.channels = ov_info(&vf, -1)->channels;
    d.rate = ov_info(&vf, -1)->rate;
    d.streams = ov_streams(&vf);
    d.serial = ov_serialnumber(&vf, 0);
    d.total = ov_pcm_total(&vf, -1);
    if (const char* s = vorbis_comment_query(ov_comment(&vf, 0), "ORIGSIZE", 0)) d.origSize = s;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        // Returns the frames decoded for each channel, 0 at the end and a negative value on an
        // error. Both stop the loop, so damaged data shows up as too few samples.
        long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n <= 0) break;
        // The decoder hands out one array per channel; this interleaves them to match the layout
        // of Pcm.
        for (long i = 0; i < n; i++)
            for (int c = 0; c < d.channels; c++) d.samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    return d;
}

// A sine at half of full scale, 440 Hz on the first channel and 550 Hz on the second, so that
// swapped channels would show as a large error.
Pcm Tone(int channels, int rate, size_t frames) {
    Pcm p;
    p.channels = channels;
    p.rate = rate;
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            p.samples.push_back(float(0.5 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / rate)));
    return p;
}

// Header type flags of each page, in order.
std::vector<int> PageFlags(const std::vector<uint8_t>& item) {
    std::vector<int> flags;
    size_t pos = 0;
    while (pos + 27 <= item.size() && std::memcmp(&item[pos], "OggS", 4) == 0) {
        flags.push_back(item[pos + 5]);
        // An Ogg page has a 27-byte header whose last byte counts the segments, then one length
        // byte per segment, then the data. Two segments of 255 and 10 bytes make a page of 27 + 2
        // + 265 = 294 bytes.
        const size_t segments = item[pos + 26];
        size_t body = 0;
        for (size_t s = 0; s < segments; s++) body += item[pos + 27 + s];
        pos += 27 + segments + body;
    }
    // The walk stops at the first bytes that are not a page, so anything before, between or after
    // the pages leaves the position short of the end.
    EXPECT_EQ(pos, item.size()) << "the item is pages and nothing else";
    return flags;
}

TEST(EncodeOggTest, OneStreamWithItsSizeComment) {
    const struct {
        int channels, rate;
        // The lengths include a single frame and counts that are no round number, where padding
        // left by the encoder's blocks would show in the totals.
        size_t frames;
    } cases[] = {{1, 22050, 1}, {1, 22050, 12345}, {2, 44100, 44100}, {2, 44100, 100003}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " ch, " + std::to_string(c.frames) + " frames");
        Pcm pcm = Tone(c.channels, c.rate, c.frames);
        std::vector<uint8_t> item = EncodeOgg(pcm, 0.4, 0x1234567);
        ASSERT_FALSE(item.empty());
        Decoded d = Decode(item);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.streams, 1);
        EXPECT_EQ(d.serial, 0x1234567);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, c.rate);
        // Two bytes for each sample of each channel: 12345 mono frames give 24690.
        EXPECT_EQ(d.origSize, std::to_string(c.frames * c.channels * 2)) << "16-bit PCM bytes";
        EXPECT_EQ(DecodedBytes(pcm), uint64_t(c.frames * c.channels * 2));
        EXPECT_EQ(d.total, ogg_int64_t(c.frames));
        EXPECT_EQ(d.samples.size(), c.frames * c.channels) << "the decoder gives back exactly the frames written";
        std::vector<int> flags = PageFlags(item);
        ASSERT_GE(flags.size(), 2u);
        // In the header flags, 2 marks the first page of a stream and 4 the last. The pages
        // between may have neither; the bit for a continued packet is left unchecked.
        EXPECT_EQ(flags.front() & 2, 2) << "the first page begins the stream";
        EXPECT_EQ(flags.back() & 4, 4) << "the last page ends it";
        for (size_t i = 1; i + 1 < flags.size(); i++) EXPECT_EQ(flags[i] & 6, 0) << "page " << i;
        // The single-frame case holds only the sine's starting value of zero, so its signal energy
        // is zero and the ratio below would have no meaning.
        if (c.frames > 1000) {
            double err = 0, sig = 0;
            for (size_t i = 0; i < d.samples.size(); i++) {
                err += std::pow(d.samples[i] - pcm.samples[i], 2);
                sig += std::pow(pcm.samples[i], 2);
            }
            // The codec is lossy, so the error energy is held to one per cent of the signal's
            // instead of comparing samples.
            EXPECT_LT(err / sig, 0.01) << "the decoded sound is the sound written";
        }
    }
}

TEST(EncodeOggTest, SameInputSameBytes) {
    Pcm pcm = Tone(2, 44100, 30000);
    EXPECT_EQ(EncodeOgg(pcm, 0.3, 7), EncodeOgg(pcm, 0.3, 7));
    // The serial number is part of the output, so a new one must change the bytes even when the
    // sound is the same.
    EXPECT_NE(EncodeOgg(pcm, 0.3, 7), EncodeOgg(pcm, 0.3, 8));
    EXPECT_EQ(SerialFor("PLAY1.OGG"), SerialFor("PLAY1.OGG"));
    EXPECT_NE(SerialFor("PLAY1.OGG"), SerialFor("PLAY2.OGG"));
}

TEST(EncodeOggTest, RefusesWhatTheGameCannotPlay) {
    // Channels and rate are valid here, which leaves the missing samples as the only reason to
    // refuse. A refusal is an empty result.
    Pcm none;
    none.channels = 1;
    none.rate = 22050;
    EXPECT_TRUE(EncodeOgg(none, 0.4, 1).empty()) << "no samples";
    EXPECT_TRUE(EncodeOgg(Tone(3, 22050, 100), 0.4, 1).empty()) << "three channels";
}

}  // namespace
