#pragma once

#include "win32/windows.h"

// The byte source of one archive. Positions are archive offsets; reads never go past the image.
class CRezStream {
public:
  virtual ~CRezStream();

  // Copies up to dwCount bytes from dwPos + dwOffset; returns the bytes copied (fewer at the end
  // of the image, 0 past it).
  virtual DWORD Read(DWORD dwPos, DWORD dwOffset, DWORD dwCount, void* pBuffer) = 0;
  // Archives are read-only.
  virtual DWORD Write(DWORD dwPos, DWORD dwOffset, DWORD dwCount, const void* pBuffer);
  virtual BOOL Close();
  virtual BOOL IsOpen() const = 0;

  virtual DWORD GetSize() const = 0;

protected:
  CRezStream() = default;

private:
  CRezStream(const CRezStream&) = delete;
  CRezStream& operator=(const CRezStream&) = delete;
};

// An archive image in memory: an embedded resource read in place, or a file's bytes it owns.
class CRezMemStream : public CRezStream {
public:
  CRezMemStream();
  ~CRezMemStream() override;

  DWORD Read(DWORD dwPos, DWORD dwOffset, DWORD dwCount, void* pBuffer) override;
  BOOL Close() override;
  BOOL IsOpen() const override;
  DWORD GetSize() const override;

  // Reads the image in place; it must outlive the stream.
  BOOL Open(const void* pImage, DWORD dwSize);
  // Loads a whole archive file into a buffer of the stream's own.
  BOOL OpenFile(LPCSTR pszPath);

private:
  const BYTE* m_pImage;
  DWORD m_dwSize;
  BYTE* m_pOwned;
  BOOL m_bOpen;
};
