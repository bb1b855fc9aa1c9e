// The Options dialog, opened by a right-click on the picture.
#pragma once

// Opens the dialog unless it is already open.
void openOptionsDialog();
