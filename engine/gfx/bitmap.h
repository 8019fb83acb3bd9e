// Bitmaps, palettes and colour helpers.
#pragma once
