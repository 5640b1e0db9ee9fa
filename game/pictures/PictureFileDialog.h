#pragma once

// Room of the chosen picture file's path, with its terminator.
#define PICKED_PICTURE_FILE_SIZE 500

// The full path of the file the player chose last (empty when none).
extern char g_szPickedPictureFile[PICKED_PICTURE_FILE_SIZE];

// The open-file dialog for a picture file; true when the player chose one (it is then in
// g_szPickedPictureFile). In full screen the current frame is shown first.
bool PictureFileDialog();
