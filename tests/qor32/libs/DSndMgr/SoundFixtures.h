#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sound data made by the tests themselves: WAVE images written by libsndfile and Ogg Vorbis
// items written by libvorbisenc, all in memory.
namespace sound_fixtures {

// A sine of amplitude nAmp (of 32767) at dHz, interleaved; the right channel is a quarter
// period ahead so the channels differ.
std::vector<int16_t> Sine(int nChannels, int nRate, int nFrames, double dHz, int nAmp);

// A WAVE image of the samples in libsndfile's format nSubtype (SF_FORMAT_PCM_16, SF_FORMAT_IMA_ADPCM,
// SF_FORMAT_MS_ADPCM ...). Empty on failure.
std::vector<uint8_t> WriteWave(int nSubtype, int nChannels, int nRate, const std::vector<int16_t>& samples);

// What libsndfile itself decodes from a WAVE image, as 16-bit samples.
std::vector<int16_t> ReadWaveWithSndfile(const std::vector<uint8_t>& image, int* pnChannels);

// Locates a chunk's body in a RIFF image; false when it is not there.
bool FindChunk(const std::vector<uint8_t>& image, const char* pszId, size_t* pnOffset, uint32_t* pnSize);

// An Ogg Vorbis item of the samples (float, -1..1 interleaved). pszOrigSize null: no ORIGSIZE comment.
std::vector<uint8_t> WriteOgg(int nChannels, int nRate, const std::vector<float>& samples, const char* pszOrigSize);

std::vector<float> ToFloat(const std::vector<int16_t>& samples);

// libvorbisfile's own float decode of the item's first stream, converted as the engine does
// (x 32767, truncated toward zero, clamped).
std::vector<int16_t> ReferenceOggDecode(const std::vector<uint8_t>& item, int* pnChannels, long* pnRate);

}  // namespace sound_fixtures
