// The arguments main() received, kept for GetArgumentsA (extensions.cpp).
// Internals of the layer over X11; nothing here is API.
#pragma once

namespace w32x {

// Called by main() before WinMain.
void keepArguments(int argc, char **argv);

} // namespace w32x
