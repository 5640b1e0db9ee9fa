#pragma once

// Registers every resource of the executable (the archive "TINSELRAIL" of type "REZFILE", the
// menu and accelerator table "TINSELRAIL", the dialog "STARTUP_OPTIONS", the icon, the
// built-in picture database "PICTURES" of type "PICDB") with the
// resource stand-in, so FindResourceA, LoadAcceleratorsA and friends find them. Safe to call twice.
void TrRegisterGameResources();

// The window-system resources (menu, accelerators, dialog templates, icon), kept apart from the
// generated archive embedding.
void TrRegisterWindowResources();
