#include "dialog.h"

// The Options dialog comes with the dialog work; until then a right-click
// opens nothing.
void openOptionsDialog() {}
