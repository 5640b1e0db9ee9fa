#pragma once
// Ogg Vorbis items as the game's decoder wants them: one logical stream and a comment
// "ORIGSIZE=<bytes>" that gives the size of the 16-bit PCM it decodes to.

#include "Render.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trs {

// The same samples, quality and serial give the same bytes. Empty on failure.
std::vector<uint8_t> EncodeOgg(const Pcm& pcm, double quality, uint32_t serial);

// 16-bit PCM bytes of the decoded item: frames x channels x 2.
uint64_t DecodedBytes(const Pcm& pcm);

// A serial number of a stream made from its item name, so that items differ but never change.
uint32_t SerialFor(const std::string& name);

}  // namespace trs
