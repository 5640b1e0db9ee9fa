// Decoders and encoders of the imaging kit. Decoders fill an empty raster and return false
// (leaving it in any state) on truncated, corrupt, oversized or unsupported input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Raster.h"

namespace imagekit {

// Format code found from the first bytes, or IMAGEKIT_FORMAT_UNKNOWN.
uint32_t DetectFormat(const uint8_t* data, size_t size);

bool DecodeBmp(const uint8_t* data, size_t size, Raster& out);
bool DecodeGif(const uint8_t* data, size_t size, Raster& out);
bool DecodeJpeg(const uint8_t* data, size_t size, Raster& out);
bool DecodePng(const uint8_t* data, size_t size, Raster& out);
bool DecodeTga(const uint8_t* data, size_t size, Raster& out);
bool DecodePcx(const uint8_t* data, size_t size, Raster& out);
bool DecodeJp2(const uint8_t* data, size_t size, Raster& out);

bool EncodePng(const Raster& image, std::vector<uint8_t>& out);
bool EncodeJp2(const Raster& image, std::vector<uint8_t>& out);

}  // namespace imagekit
