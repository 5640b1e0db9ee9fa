#include "image/ImageDecoder.h"

#include <cstring>

IMAGEDECODERSLOT g_ImageDecoder = {nullptr, 0, {0}};

CImageDecoder::CImageDecoder(DWORD dwTypeKey, LPCSTR pszExtension) : m_dwTypeKey(dwTypeKey), m_szExtension{0} {
  if (pszExtension) std::strncpy(m_szExtension, pszExtension, sizeof(m_szExtension) - 1);
}

CImageDecoder::~CImageDecoder() {
  // A decoder that goes away must not stay registered.
  if (g_ImageDecoder.pDecoder == this) std::memset(&g_ImageDecoder, 0, sizeof(g_ImageDecoder));
}
