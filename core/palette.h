// The palette of the image: 255 shades of the chosen colours, from black
// up, and entry 255 black.
#pragma once

// Rewrites palette entries 0 to 254 for colourChoice; 255 stays black.
void buildPalette();
