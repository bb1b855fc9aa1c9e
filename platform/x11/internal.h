// The Win32 layer over X11, by concern; nothing here is API (the shell and
// the dialog see only platform/win32.h). Each file of the layer includes the
// headers it uses; this index brings them all, for the tests that look
// inside the layer.
#pragma once

#include "controls.h"
#include "dialog.h"
#include "display.h"
#include "events.h"
#include "extensions.h"
#include "lent.h"
#include "messages.h"
#include "metrics.h"
#include "module.h"
#include "ownframe.h"
#include "paint.h"
#include "readout.h"
#include "region.h"
#include "registry.h"
#include "shown_cells.h"
#include "stretch.h"
#include "stretch_lanes.h"
#include "surface.h"
#include "text.h"
#include "window.h"
#include "zoom_rows.h"
