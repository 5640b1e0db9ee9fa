#pragma once

class CPiece;

// The lowest fill percentage among the cars at the trains' loading points (0 when none); the
// track layout provides it.
typedef int (*PFNLOWESTFILL)();
void SetLowestFillSource(PFNLOWESTFILL pfnSource);

// The main belt's piece generator. Its state (bags, counters, last type) lives for the program.
// 1..3 by the gap rule of the current mode.
int PickPieceSizeClass();
// 3..22.
int PickPieceType();
// A new piece for the main belt, or null; LONG pieces lie flat and a CROSS always has rotation 1.
CPiece* RandomPiece(bool bAllowRotation);
