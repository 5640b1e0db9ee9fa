#pragma once

#include "classlib/afx.h"

// Where a job's attempts go: one object per host or domain, shared by every job for it.
class CKesServer {
public:
  virtual ~CKesServer() = default;
  virtual bool Init(const char* pszDomainOrHost) = 0;
  virtual void Term() = 0;
  // The host for the next attempt, given the hosts of the last two attempts (or null).
  virtual const char* GetServer(const char* pszLast, const char* pszBeforeLast) = 0;
  virtual void ReportGood(const char* pszHost) = 0;
  virtual void ReportBad(const char* pszHost) = 0;
  virtual bool IsRotation() const = 0;
  const CString& GetName() const { return m_sName; }

protected:
  CString m_sName;  // the domain or the host
};

// One fixed host; reports change nothing.
class CFixedServer : public CKesServer {
public:
  bool Init(const char* pszHost) override;
  void Term() override;
  const char* GetServer(const char* pszLast, const char* pszBeforeLast) override;
  void ReportGood(const char*) override {}
  void ReportBad(const char*) override {}
  bool IsRotation() const override { return false; }
};

// Rotating hosts "try%i.srv%i.<domain>": try 1..3 on server 1..12, remembering the last host
// that answered well and the last that answered badly.
class CServerRotation : public CKesServer {
public:
  CServerRotation();
  bool Init(const char* pszDomain) override;
  void Term() override;
  const char* GetServer(const char* pszLast, const char* pszBeforeLast) override;
  void ReportGood(const char* pszHost) override;
  void ReportBad(const char* pszHost) override;
  bool IsRotation() const override { return true; }

  CString FormatHost(int nTry, int nServer) const;
  // The host's try is its first run of digits, its server the second; 0 when missing.
  static void ParseHost(const char* pszHost, int* pnTry, int* pnServer);

  int GetCurrentServer() const { return m_nCurrentServer; }
  // Test hook: the server the rotation starts from (1..12).
  void SetCurrentServer(int nServer);

private:
  void AdvanceServer() { m_nCurrentServer = m_nCurrentServer >= 12 ? 1 : m_nCurrentServer + 1; }
  const char* Use(int nTry, int nServer);

  int m_nCurrentServer;
  CString m_sHost;  // the host handed out last
  CString m_sGood;
  int m_nGoodServer, m_nGoodTry;
  CString m_sBad;
  int m_nBadServer, m_nBadTry;
  bool m_bReady;
};
