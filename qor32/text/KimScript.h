#pragma once

#include <cstdint>

#include "imagekit/imagekit.h"
#include "win32/windows.h"

class CKesText;
class CRezFileReader;

// Results of RunKimScript below 0.
#define KIM_ERR_NOSCRIPT (-1)       // no script, under 8 bytes, not "KIM ", or nothing after the header
#define KIM_ERR_VERSION (-2)        // not version "1.0"
#define KIM_ERR_LATESTART (-3)      // a start command after the first command
#define KIM_ERR_NOSTART (-4)        // another command before the start command
#define KIM_ERR_STARTSIZE (-5)
#define KIM_ERR_STARTIMAGE (-6)
#define KIM_ERR_UNKNOWN (-7)        // a command word that is not in the table

// Lines of a script are cut after this many characters.
#define KIM_MAX_LINE 1023

// Builds a picture from a "KIM 1.0" script into pImage (a pImage of nBpp bits per pixel and
// image type dwFormat): pictures read through pRez, texts drawn by pText from its info store's
// [text] records. Returns the number of commands run, failed ones included (0 for a script
// without commands), or one of the codes above. A command that fails is skipped; colours are
// clamped to 0..255 and the rectangles of fills and regions to the image.
int RunKimScript(CRezFileReader* pRez, const uint8_t* pScript, long nLength, CxImage* pImage, DWORD dwFormat,
                 int nBpp, CKesText* pText);

// One line of a script from *pnPos on, comments dropped; false at the end of the script.
bool KimReadLine(const uint8_t* pScript, long nLength, long* pnPos, char* pszLine /* KIM_MAX_LINE + 1 */);
// The next token of a line from *pnPos on: blanks separate, a backslash takes the next
// character as it is, double quotes keep blanks. False when the line holds no further token.
bool KimNextToken(const char* pszLine, int* pnPos, char* pszToken /* KIM_MAX_LINE + 1 */);
bool KimColorMatch(RGBQUAD a, int r, int g, int b);
