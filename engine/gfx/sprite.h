// Sprites, blits and the mouse cursor.
#pragma once
