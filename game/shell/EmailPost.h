#pragma once

#include <cstddef>

#include "win32/windows.h"

// The form body of the e-mail post: pszTemplate with its first "%s" replaced by the address,
// percent-encoded (every byte but letters, digits and "-._~"), everything else taken literally.
// False (and an empty body) when the template or the result does not fit nOutSize - 1 bytes.
bool BuildEmailPostBody(char* pszOut, size_t nOutSize, const char* pszTemplate, const char* pszAddress);

// ID_OPENEMAILCAPTURE: the e-mail dialog, when the build asks for it.
void OfferEmailCapture();
// ID_EMAILDONE: the stored address as one job of the game's server poster, when the dialog was
// closed by Submit and the address was not posted before.
void PostEmailAddress(LPARAM lAnswer);
