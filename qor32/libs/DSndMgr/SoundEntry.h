#pragma once

#include "acm/mmreg.h"
#include "app/QorObject.h"

class CDSoundDup;
class CRezItem;

// Sound on (default 1) and the effects volume in percent (default 100), set by the settings.
extern BOOL g_bSoundEnabled;
extern int g_nMasterVolume;

// Turns an archive item of some type into PCM; registered with the sound-set manager by type.
class CSoundDecoder {
public:
  virtual ~CSoundDecoder() = default;
  // Both outputs are new blocks from malloc that the caller frees.
  virtual bool Decode(const void* pBytes, DWORD dwCount, WAVEFORMATEX** ppFormat, void** ppPcm,
                      DWORD* pdwPcmSize) = 0;
};

// One named sound of the sound-set manager.
class CSoundEntry : public CQorObject {
public:
  explicit CSoundEntry(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CSoundEntry() override;

  bool LoadWaveFromMemory(const void* pImage, DWORD dwSize);
  // Without a decoder the bytes are a WAVE image.
  bool LoadWithDecoder(const void* pBytes, DWORD dwCount, CSoundDecoder* pDecoder);
  bool LoadFromItem(CRezItem* pItem);
  bool LoadFromItemWithDecoder(CRezItem* pItem, CSoundDecoder* pDecoder);
  void Free() override;

  // Plays one voice panned by the offset of x from the centre; arguments of 0 or less take the
  // screen's defaults.
  bool PlayPositional(int x, int nCentre, int nClamp, int nPanDistance);

  CDSoundDup* m_pSound;
  DWORD m_dwLastStart;    // ms, engine clock
  DWORD m_dwMinInterval;  // ms
  DWORD m_dwGroups;       // group bits; music is 2

private:
  // A new load replaces the sound it had; the group bits stay.
  void ReleaseSound();
};
