/*
 * Keeps the program's single decoder slot, which a decoder's destructor clears if it is the one
 * registered; constructing a decoder does not fill the slot.
 */
#include "image/ImageDecoder.h"

#include <cstring>

IMAGEDECODERSLOT g_ImageDecoder = {nullptr, 0, {0}};

CImageDecoder::CImageDecoder(DWORD dwTypeKey, LPCSTR pszExtension) : m_dwTypeKey(dwTypeKey), m_szExtension{0} {
  if (!pszExtension) return;
  // Cuts long extensions to leave room for the terminator: ".ABCDEF" becomes ".ABCD".
  const size_t nExt = strnlen(pszExtension, sizeof(m_szExtension) - 1);
  std::memcpy(m_szExtension, pszExtension, nExt);
  m_szExtension[nExt] = 0;
}

CImageDecoder::~CImageDecoder() {
  // A decoder that goes away must not stay registered.
  if (g_ImageDecoder.pDecoder == this) std::memset(&g_ImageDecoder, 0, sizeof(g_ImageDecoder));
}
