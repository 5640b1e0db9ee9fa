#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"

class CDirectSoundMgr;
class CRezDir;
class CRezItem;
class CSoundDecoder;
class CSoundEntry;

#define SOUNDSET_DECODER_SLOTS 10
// Longest composed name a folder walk makes, with its terminator.
#define SOUNDSET_NAME_BUFFER 256

// One decoder slot: the decoder and the archive type key of the items it decodes.
struct SOUNDDECODERSLOT {
  CSoundDecoder* pDecoder;  // not owned
  DWORD dwTypeKey;
};

// Every loaded sound of the program under a name. Whole archive folders load at once: WAVE items
// directly, other types through decoders registered by type key. Group bits let callers stop or
// re-level many sounds at once (music is group 2). Without a DirectSound manager nothing loads and
// every stop or volume call answers 0, so the game runs silent.
class CSoundSetMgr : public CQorObject {
public:
  explicit CSoundSetMgr(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CSoundSetMgr() override;

  using CQorObject::Init;
  // Start-up: takes the engine's DirectSound manager; with nAllowSilent it also succeeds without
  // one (the no-sound flag is set then). Sets the effects volume to 100.
  virtual bool Init(int nAllowSilent);
  bool IsValid() override;
  // Deletes every entry and forgets the DirectSound manager.
  void Free() override;

  // 1, or 0 when all ten slots are taken or the decoder is null.
  // NOTE: the type key comes with the decoder here, as the sound decoder interface carries none.
  int AddDecoder(CSoundDecoder* pDecoder, DWORD dwTypeKey);
  // A new entry from a WAVE item, or through the first decoder of the item's type; null when the
  // load fails. An earlier entry of the same name is stopped and deleted.
  CSoundEntry* AddSoundFromItem(LPCSTR pszName, CRezItem* pItem);
  // Loads the folder tree under names prefix + separator + item; a name already held is never
  // replaced. Returns the number of sounds loaded.
  int LoadDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator);
  // Deletes every entry whose name begins with prefix + separator (case-sensitive).
  int RemoveByPrefix(LPCSTR pszPrefix, LPCSTR pszSeparator);
  // Stops every voice of every entry sharing no group bit with the mask.
  int StopAllExcept(DWORD dwGroupMask);
  // Sets every voice of every entry sharing a group bit with the mask to nVolume percent.
  int SetVolumeOf(DWORD dwGroupMask, int nVolume);

  BOOL Lookup(LPCSTR pszName, CSoundEntry*& rpEntry) const;
  // Takes the entry out of the map and deletes it; false when the name is not held.
  bool DeleteEntry(LPCSTR pszName);
  CSoundEntry* GetFirstEntry() const;
  CSoundEntry* GetNextEntry(const CSoundEntry* pEntry) const;
  // The name the entry is stored under, or the empty string.
  CString GetName(const CSoundEntry* pEntry) const;
  int GetCount() const { return m_Entries.GetCount(); }
  void FreeAll();

  CMapStringToOb m_Entries;  // name -> CSoundEntry, owned
  CDirectSoundMgr* m_pDirectSoundMgr;
  bool m_bNoSound;
  DWORD m_dwDefaultMinInterval;  // ms, given to every new entry
  SOUNDDECODERSLOT m_aDecoders[SOUNDSET_DECODER_SLOTS];

private:
  // Loads one item under the name unless the name is already held; true when it was added.
  bool LoadNew(LPCSTR pszName, CRezItem* pItem, CSoundDecoder* pDecoder);
  void Store(LPCSTR pszName, CSoundEntry* pEntry);
  void ReportProgress();
  bool HasAnySound() const;
};
