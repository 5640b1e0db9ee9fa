/*
 * Loads one sound from memory or from an archive item and plays copies of it panned by horizontal
 * position. The item loaders end in LoadWithDecoder, which passes plain bytes to the manager's
 * wave loader or first lets a decoder turn them into PCM. Without a manager, or after a failed
 * decode, the previous sound stays in place; a failure later than that leaves the entry with none.
 * PlayPositional reads the enable flag and the master volume at the time of the call.
 */
#include "libs/DSndMgr/SoundEntry.h"

#include <cstdint>
#include <cstdlib>

#include "app/QorEngine.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "rez/RezItem.h"
#include "scene/Plane.h"
#include "scene/World.h"

BOOL g_bSoundEnabled = TRUE;
int g_nMasterVolume = 100;

namespace {

constexpr int kDefaultScreenWidth = 800;

CDirectSoundMgr* SoundMgrOf(CQorEngine* pOwner) { return pOwner ? pOwner->m_pDirectSoundMgr : nullptr; }

int ScreenWidthOf(CQorEngine* pOwner) {
  if (pOwner && pOwner->m_pDisplayMgr && pOwner->m_pDisplayMgr->GetPrimaryBuffer()) {
    int nWidth = pOwner->m_pDisplayMgr->GetPrimaryBuffer()->GetWidth();
    if (nWidth > 0) return nWidth;
  }
  return kDefaultScreenWidth;
}

}  // namespace

CSoundEntry::CSoundEntry(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_pSound(nullptr), m_dwLastStart(0), m_dwMinInterval(0), m_dwGroups(0) {}

CSoundEntry::~CSoundEntry() { CSoundEntry::Free(); }

bool CSoundEntry::LoadWaveFromMemory(const void* pImage, DWORD dwSize) {
  CDirectSoundMgr* pMgr = SoundMgrOf(m_pOwner);
  if (!pMgr) return false;
  ReleaseSound();
  m_pSound = pMgr->LoadWave(pImage, dwSize, QOR_SOUND_CAPS, 0);
  return m_pSound != nullptr;
}

bool CSoundEntry::LoadWithDecoder(const void* pBytes, DWORD dwCount, CSoundDecoder* pDecoder) {
  if (!pDecoder) return LoadWaveFromMemory(pBytes, dwCount);
  CDirectSoundMgr* pMgr = SoundMgrOf(m_pOwner);
  if (!pMgr) return false;
  WAVEFORMATEX* pFormat = nullptr;
  void* pPcm = nullptr;
  DWORD dwPcmSize = 0;
  // On false the two outputs are not freed here, so a failing decoder has to release its own
  // blocks.
  if (!pDecoder->Decode(pBytes, dwCount, &pFormat, &pPcm, &dwPcmSize)) return false;
  ReleaseSound();
  if (pFormat && pPcm) m_pSound = pMgr->CreateFromFormat(pFormat, pPcm, dwPcmSize, QOR_SOUND_CAPS, 0);
  std::free(pFormat);
  std::free(pPcm);
  return m_pSound != nullptr;
}

bool CSoundEntry::LoadFromItem(CRezItem* pItem) { return LoadFromItemWithDecoder(pItem, nullptr); }

bool CSoundEntry::LoadFromItemWithDecoder(CRezItem* pItem, CSoundDecoder* pDecoder) {
  if (!pItem) return false;
  const BYTE* pBytes = pItem->GetData();
  if (!pBytes) return false;
  // Every reader is bounded by the item's own size.
  bool bOk = LoadWithDecoder(pBytes, pItem->GetSize(), pDecoder);
  pItem->FreeData();
  return bOk;
}

void CSoundEntry::ReleaseSound() {
  if (m_pSound) {
    CDirectSoundMgr* pMgr = m_pSound->GetMgr();
    // The sound goes back to the manager it names itself, which need not be looked up through
    // m_pOwner.
    if (pMgr) pMgr->ReleaseSound(m_pSound);
    m_pSound = nullptr;
  }
}

void CSoundEntry::Free() {
  ReleaseSound();
  m_dwGroups = 0;
}

bool CSoundEntry::PlayPositional(int x, int nCentre, int nClamp, int nPanDistance) {
  if (!g_bSoundEnabled || !m_pSound) return false;
  const int nWidth = ScreenWidthOf(m_pOwner);
  // The world's main plane gives the centre; without one (the game loads no world) the
  // screen's middle stands in for it.
  if (nCentre <= 0) {
    CPlane* pMain = m_pOwner && m_pOwner->m_pWorld ? m_pOwner->m_pWorld->GetMainPlane() : nullptr;
    nCentre = pMain ? pMain->m_nCentreX : nWidth / 2;
    if (nCentre <= 0) nCentre = nWidth / 2;
  }
  if (nClamp <= 0) nClamp = 4 * nWidth;
  if (nPanDistance <= 0) nPanDistance = nWidth / 3;
  // A screen narrower than 3 pixels gives 0 above, and this value is a divisor below.
  if (nPanDistance <= 0) nPanDistance = 1;
  // 64 bits keep both the difference and the later multiplication by 100 from overflowing. With
  // the 800 pixel defaults the centre is 400 and the pan distance 266: x = 533 gives 133 * 100 /
  // 266 = 50, and x = 1000 is cut from 600 to 266, which is 100.
  int64_t nOffset = (int64_t)x - nCentre;
  const int64_t nLimit = nClamp < nPanDistance ? nClamp : nPanDistance;
  if (nOffset >= nLimit) nOffset = nLimit;
  if (nOffset <= -nLimit) nOffset = -nLimit;
  const int nPan = (int)(nOffset * 100 / nPanDistance);
  return m_pSound->PlayCopy(g_nMasterVolume, nPan, 0, false);
}
