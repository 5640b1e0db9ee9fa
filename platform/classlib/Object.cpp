/*
 * Gives CObject default construction and destruction, and an empty Serialize.
 */
#include "afx.h"

CObject::CObject() = default;

CObject::~CObject() = default;

void CObject::Serialize(CArchive&) {}
