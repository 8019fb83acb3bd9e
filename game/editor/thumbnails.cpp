// Room thumbnails: each cell of a room as one pixel in the editor palette's colour of its code.
#include "game/editor/thumbnails.h"

#include "engine/ruko.h"
#include "game/rules/puzzle.h"

ruko_bitmap *thumbs_bmp;

void thumbnails_create()
{
    if (!thumbs_bmp) thumbs_bmp = ruko_create_bitmap(15, 15 * THUMB_SLOTS, 8);
    if (thumbs_bmp) ruko_clear_bitmap(thumbs_bmp);
}

void thumbnails_destroy()
{
    ruko_destroy_bitmap(thumbs_bmp);
    thumbs_bmp = nullptr;
}

int thumbnail_colour(int code, int empty_colour)
{
    switch (code) {
    case CODE_EMPTY: return empty_colour & 255;
    case CODE_WALL: return 32;
    case CODE_ANIMAL_W: return 41;
    case CODE_ANIMAL_F: return 9;
    case CODE_ANIMAL_D: return 23;
    case CODE_ANIMAL_S: return 55;
    case CODE_ANIMAL_T: return 40;
    case CODE_SNAKE: return 127;
    case CODE_CHOC_W: return 38;
    case CODE_CHOC_F: return 6;
    case CODE_CHOC_D: return 18;
    case CODE_CHOC_S: return 53;
    case CODE_BLOCK: return 64;
    case CODE_MAGIC: return 61;
    case CODE_ICE: return 15;
    default: return 0; // the turkish block and anything that is not a room code
    }
}

void generate_thumbnail(const struct puzzle *p, int k, int empty_colour)
{
    if (!thumbs_bmp || !p || k < 0 || k >= THUMB_SLOTS) return;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++)
            ruko_putpixel(thumbs_bmp, x, 15 * k + y,
                          thumbnail_colour(layer_get(p, 0, x, y), empty_colour));
}
