// Draws the room: the floor with soft wall edges, joined walls and blocks, shadows, pieces.
#include <algorithm>

#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/startup.h"
#include "game/rules/eater.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"

// Paints the room held in the global puzzle onto a target bitmap, from the floor upwards.
// draw_init must run first to make the two 480 x 480 layers, since draw_puzzle_state does nothing
// without floor_bmp. The slow part, floor plus walls, is cached in background_bmp and rebuilt when
// its key changes; crumbs, shadows, pieces and outlines are painted over a copy on each call.
// floor_bmp stays useful after the build, because floor_shadow takes the colours it darkens from
// there and not from the target.
ruko_bitmap *floor_bmp = nullptr, *background_bmp = nullptr;
static bool background_valid = false; // floor_bmp and background_bmp hold the current room
// Indexed by the mask from draw_wall_piece: 1 for the sideways neighbour, 2 for the vertical one,
// 4 for the diagonal. The diagonal matters only when both sides join: 3 gives the inner corner (3)
// and 7 the solid piece (0), while 1 and 5 both give 2.
const int32_t wall_bmp_offset[8] = {4, 2, 1, 3, 4, 2, 1, 0};

void draw_init()
{
    // Cleared even when the bitmaps already exist, so the next draw rebuilds the layers even if
    // the key still matches.
    background_valid = false;
    if (!floor_bmp) floor_bmp = ruko_create_bitmap(480, 480, 8);
    if (!background_bmp) background_bmp = ruko_create_bitmap(480, 480, 8);
}

void draw_exit()
{
    background_valid = false;
    ruko_destroy_bitmap(floor_bmp);
    ruko_destroy_bitmap(background_bmp);
    // Null pointers make draw_puzzle_state return early and let draw_init create the layers again.
    floor_bmp = background_bmp = nullptr;
}

// Reads the room in play, so the drawing code depends on the global puzzle being set;
// draw_puzzle_state checks that before any cell is read.
static int cell(int layer, int x, int y)
{
    return layer_get(puzzle, layer, x, y);
}

// Two cells join when code and group number agree; cells outside the room never join.
static bool joins(int x, int y, int nx, int ny)
{
    if (getp(nx, ny) != getp(x, y) || getp(nx, ny) == CODE_OUTSIDE) return false;
    return cell(1, nx, ny) == cell(1, x, y);
}

// Draws one quarter of a joined cell. dx and dy (-1 or 1) point to the corner the quarter sits in,
// so just the three neighbours touching that corner choose the tile.
void draw_wall_piece(ruko_bitmap *target, int pod, int item_base, int x, int y, int px, int py,
                     int dx, int dy)
{
    int mask = (joins(x, y, x + dx, y) ? 1 : 0) | (joins(x, y, x, y + dy) ? 2 : 0) |
               (joins(x, y, x + dx, y + dy) ? 4 : 0);
    ruko_bitmap *tile = pod_bitmap(pod, item_base + wall_bmp_offset[mask]);
    if (!tile || tile->w < 2 || tile->h < 2) return;
    // The target position picks the matching part of the tile. With a 32 x 32 tile, the right
    // quarter of cell 2 has px = 80, so sx = 16, the tile's right half.
    int sx = px % tile->w, sy = py % tile->h;
    // These tiles are drawn as sprites so that what lies beneath shows through; draw_piece darkens
    // that spot first for ice.
    if (pod == POD_BLOCKS && item_base == 24)
        ruko_draw_sprite(tile, target, sx, sy, px, py, tile->w / 2, tile->h / 2);
    else ruko_blit(tile, target, sx, sy, px, py, tile->w / 2, tile->h / 2);
}

void draw_wall(ruko_bitmap *target, int pod, int item_base, int x, int y)
{
    draw_wall_piece(target, pod, item_base, x, y, x * 32, y * 32, -1, -1);
    draw_wall_piece(target, pod, item_base, x, y, x * 32 + 16, y * 32, 1, -1);
    draw_wall_piece(target, pod, item_base, x, y, x * 32, y * 32 + 16, -1, 1);
    draw_wall_piece(target, pod, item_base, x, y, x * 32 + 16, y * 32 + 16, 1, 1);
}

// Writes dark_col of the plain floor wherever the mask is set (shadows never stack).
static void floor_shadow(ruko_bitmap *target, ruko_bitmap *mask, int dx, int dy, int w, int h)
{
    // Because the result is computed from floor_bmp, two overlapping masks write the same value
    // twice. It also means a shadow replaces whatever the target held there, so anything that must
    // stay visible has to be drawn afterwards.
    if (!mask || !target || !floor_bmp) return;
    int sx = 0, sy = 0;
    ruko_clip(mask, target, &sx, &sy, &dx, &dy, &w, &h);
    // Only where the floor is; the board's every wall casts one, so the loop is kept tight
    // (locals, because byte stores may alias the bitmaps and the table).
    w = std::min(w, floor_bmp->w - dx);
    // The target may be larger than the floor layer, and clipping against the target alone would
    // let the loop read past the floor's last row.
    h = std::min(h, floor_bmp->h - dy);
    if (w <= 0 || h <= 0 || dx < 0 || dy < 0) return;
    const uint8_t *dark = dark_col;
    uint8_t *const *floor_lines = floor_bmp->line;
    for (int j = 0; j < h; j++) {
        const uint8_t *m = mask->line[sy + j] + sx;
        const uint8_t *f = floor_lines[dy + j] + dx;
        uint8_t *d = target->line[dy + j] + dx;
        for (int i = 0; i < w; i++)
            if (m[i]) d[i] = dark[f[i]];
    }
}

static void cell_shadow(ruko_bitmap *target, ruko_bitmap *mask, int x, int y)
{
    // Aligned to the cell's right edge, so a wider mask spills to the left: one 40 wide at x = 2
    // starts at pixel 56, 8 pixels inside cell 1.
    if (mask) floor_shadow(target, mask, x * 32 + 32 - mask->w, y * 32, mask->w, mask->h);
}

static void offset_shadow(ruko_bitmap *target, ruko_bitmap *sprite, int x, int y)
{
    // The sprite's own shape serves as the mask, moved 3 pixels left and 3 down. In column 0 this
    // starts at -3, which the clipping in floor_shadow handles.
    if (sprite) floor_shadow(target, sprite, x * 32 - 3, y * 32 + 3, sprite->w, sprite->h);
}

static bool is_wall(int x, int y)
{
    return getp(x, y) == CODE_WALL;
}

// The soft edges a floor cell shows beside walls, one 16 x 16 quarter at a time.
static void draw_floor_edges(ruko_bitmap *edges, int x, int y)
{
    if (!edges) return;
    for (int q = 0; q < 4; q++) {
        // Bit 0 of q selects the right half and bit 1 the lower half; sx and sy then point
        // outwards from that quarter.
        int sx = q & 1 ? 1 : -1, sy = q & 2 ? 1 : -1;
        int n = (is_wall(x + sx, y) ? 1 : 0) + (is_wall(x, y + sy) ? 2 : 0) +
                (is_wall(x + sx, y + sy) ? 4 : 0);
        if (n == 0) continue;
        int ex, ey;
        // Offsets are given for the upper left quarter. A wall on one side hides the diagonal one,
        // so 1 and 5 share a picture; the default is 4, a wall at the diagonal alone.
        switch (n) {
        case 1:
        case 5:
            ex = 48;
            ey = 16;
            break;
        case 2:
        case 6:
            ex = 16;
            ey = 48;
            break;
        case 3:
        case 7:
            ex = 16;
            ey = 16;
            break;
        default:
            ex = 48;
            ey = 48;
            break;
        }
        // Mirrors the offsets for the other quarters. With a wall only above, the upper right
        // quarter has n = 2, so (16, 48) becomes (32, 48).
        if (sx > 0) ex = 48 - ex;
        if (sy > 0) ey = 48 - ey;
        ruko_draw_sprite(edges, floor_bmp, ex, ey, x * 32 + (sx > 0 ? 16 : 0),
                         y * 32 + (sy > 0 ? 16 : 0), 16, 16);
    }
}

static int snake_sprite(int x, int y)
{
    // Layers 1 and 2 hold 0 for none or 1 to 4; after the shift, -1 means none. The clamp keeps a
    // * 4 + b within 0 to 15 for body_segment.
    int a = std::clamp(cell(1, x, y) - 1, -1, 3);
    int b = std::clamp(cell(2, x, y) - 1, -1, 3);
    int index;
    // With layer 1 at 0 and layer 2 at 3, b is 2 and the picture is 10. If both are 0, the max
    // keeps the index at 8.
    if (a == -1) index = 8 + std::max(b, 0);
    else if (b == -1) index = 12 + a;
    else index = 16 + body_segment[a * 4 + b];
    if (cell(3, x, y) != 0) index += 16;
    return index;
}

static void draw_outline(ruko_bitmap *target, int x, int y)
{
    if (move_type <= 0 || move_type == CODE_MAGIC) return;
    // The bounds are tested before the pixel is read, so a neighbour beyond the room counts as not
    // held and the group gets an edge there.
    auto held = [](int cx, int cy) {
        return cx >= 0 && cy >= 0 && cx < 15 && cy < 15 && ruko_getpixel(move_bmp, cx, cy);
    };
    if (!held(x, y)) return;
    static const int nx[4] = {-1, 1, 0, 0}, ny[4] = {0, 0, -1, 1};
    for (int s = 0; s < 4; s++) {
        // A side shared by two held cells gets no line, which leaves one outline around the whole
        // group.
        if (held(x + nx[s], y + ny[s])) continue;
        if (ruko_bitmap *edge = pod_bitmap(POD_PLAY, 16 + s))
            ruko_draw_sprite(edge, target, 0, 0, x * 32, y * 32, 32, 32);
    }
}

static void draw_piece(ruko_bitmap *target, int pass, int x, int y)
{
    int code = getp(x, y);
    int px = x * 32, py = y * 32;
    switch (code) {
    case CODE_WALL:
        // Shadows from pass 0 may have fallen on this wall as darkened floor, so the finished wall
        // is copied back from the background.
        if (pass == 1) ruko_blit(background_bmp, target, px, py, px, py, 32, 32);
        break;
    case CODE_ANIMAL_W:
    case CODE_ANIMAL_F:
    case CODE_ANIMAL_D:
    case CODE_ANIMAL_S:
    case CODE_ANIMAL_T: {
        // Sixteen pictures per animal code. The shadow uses the first one whatever animal_reaction
        // returns.
        int base = 16 * code - 24;
        if (pass == 0) {
            offset_shadow(target, pod_bitmap(POD_ANIMALS, base), x, y);
        } else if (ruko_bitmap *s = pod_bitmap(POD_ANIMALS, base + animal_reaction(code, x, y))) {
            ruko_draw_sprite(s, target, 0, 0, px, py, 32, 32);
        }
        break;
    }
    case CODE_SNAKE: {
        ruko_bitmap *s = pod_bitmap(POD_SNAKES, snake_sprite(x, y));
        if (!s) break;
        if (pass == 0) offset_shadow(target, s, x, y);
        else ruko_draw_sprite(s, target, 0, 0, px, py, s->w, s->h);
        break;
    }
    case CODE_CHOC_W:
    case CODE_CHOC_F:
    case CODE_CHOC_D:
    case CODE_CHOC_S: {
        int k = code - 12, m = cell(3, x, y);
        // Values 10 to 17 in layer 3 choose a bitten picture and its matching shadow mask: with k
        // = 1 and m = 12 these are 26 and 50. Other values show the whole piece, 4 + k, with mask
        // 3.
        bool bitten = m >= 10 && m <= 17;
        if (pass == 0) {
            cell_shadow(target, pod_bitmap(POD_CHOCOLATE, bitten ? 38 + m : 3), x, y);
        } else if (ruko_bitmap *s = pod_bitmap(POD_CHOCOLATE, bitten ? 6 + 8 * k + m : 4 + k)) {
            ruko_draw_sprite(s, target, 0, 0, px, py, 32, 32);
        }
        break;
    }
    case CODE_TURKISH:
        if (pass == 0) cell_shadow(target, pod_bitmap(POD_BLOCKS, 2), x, y);
        else if (ruko_bitmap *s = pod_bitmap(POD_BLOCKS, 3))
            ruko_draw_sprite(s, target, 0, 0, px, py, 32, 32);
        break;
    case CODE_BLOCK:
    case CODE_MAGIC:
        if (pass == 0) cell_shadow(target, pod_bitmap(POD_BLOCKS, 2), x, y);
        else draw_wall(target, POD_BLOCKS, 8 * code - 152, x, y);
        break;
    case CODE_ICE:
        // Nothing happens in pass 0; the darkening by dark_col2 works on the target as it stands,
        // after the other pieces' shadows are down, and the ice tiles go over it.
        if (pass == 1) {
            if (ruko_bitmap *m = pod_bitmap(POD_CHOCOLATE, 4))
                ruko_draw_sprite_shadow(m, target, 0, 0, px, py, 32, 32, dark_col2);
            draw_wall(target, POD_BLOCKS, 24, x, y);
        }
        break;
    default: break;
    }
}

// What the floor and wall layers were last built from.
struct background_key {
    // Pictures are compared by address, not by content, so changing pixels in place does not cause
    // a rebuild.
    ruko_bitmap *texture, *edges, *shadow, *tiles;
    int shadow_w, shadow_h;
    bool walls[225];
    bool operator==(const background_key &o) const
    {
        return texture == o.texture && edges == o.edges && shadow == o.shadow && tiles == o.tiles &&
               shadow_w == o.shadow_w && shadow_h == o.shadow_h &&
               std::equal(walls, walls + 225, o.walls);
    }
};
static background_key background_made;

// Steps 1 to 3 of drawing a room: the floor with its soft edges into floor_bmp, then the walls
// with their shadows over a copy of it in background_bmp.
static void build_background(ruko_bitmap *texture, ruko_bitmap *edges, ruko_bitmap *shadow,
                             int wall_base)
{
    // 1. The floor, tiled from the texture, with soft edges beside walls.
    ruko_clear_bitmap(floor_bmp);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            // Wall cells keep the cleared value 0 in floor_bmp; the wall tiles cover them in
            // background_bmp.
            if (getp(x, y) == CODE_WALL) continue;
            if (texture && texture->w > 0 && texture->h > 0)
                ruko_blit(texture, floor_bmp, (x * 32) % texture->w, (y * 32) % texture->h, x * 32,
                          y * 32, 32, 32);
            draw_floor_edges(edges, x, y);
        }

    // 2-3. The walls with their shadows over the floor.
    ruko_blit(floor_bmp, background_bmp, 0, 0, 0, 0, 480, 480);
    // Right to left and top to bottom, because shadows spill left and down: the walls they fall on
    // are drawn later and cover them.
    for (int y = 0; y < 15; y++)
        for (int x = 14; x >= 0; x--) {
            if (getp(x, y) != CODE_WALL) continue;
            cell_shadow(background_bmp, shadow, x, y);
            draw_wall(background_bmp, POD_WALLS, wall_base, x, y);
        }
}

void draw_puzzle_state(ruko_bitmap *target)
{
    if (!target || !puzzle || !floor_bmp) return;
    ruko_bitmap *texture = pod_bitmap(POD_FLOORS, 8 + 2 * puzzle->floor);
    ruko_bitmap *edges = pod_bitmap(POD_FLOORS, 9 + 2 * puzzle->floor);

    // The floor and the walls with their shadows depend only on where the walls stand and on
    // the styles, so they are rebuilt only when one of those (or the pictures) changed.
    ruko_bitmap *shadow = pod_bitmap(POD_CHOCOLATE, 3);
    // Eight items per wall style, starting at 8; wall_bmp_offset reaches the first five of them.
    int wall_base = 8 * (puzzle->wall + 1);
    background_key key{};
    key.texture = texture;
    key.edges = edges;
    key.shadow = shadow;
    key.tiles = pod_bitmap(POD_WALLS, wall_base);
    key.shadow_w = shadow ? shadow->w : 0;
    key.shadow_h = shadow ? shadow->h : 0;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) key.walls[y * 15 + x] = getp(x, y) == CODE_WALL;
    // The flag is needed besides the key, as background_made starts zeroed and says nothing about
    // whether the layers were ever built.
    if (!background_valid || !(key == background_made)) {
        build_background(texture, edges, shadow, wall_base);
        background_made = key;
        background_valid = true;
    }

    // 4. Onto the target.
    ruko_blit(background_bmp, target, 0, 0, 0, 0, 480, 480);

    // 5. Crumbs of eaten chocolate.
    if (crumb) {
        for (int pos = 0; pos < crumb->count; pos++) {
            auto *c = static_cast<crumb_rec *>(crumb->items[crumb->order[pos]]);
            ruko_bitmap *s = pod_bitmap(POD_CHOCOLATE, c->sprite);
            if (!s) continue;
            // Positions are in cells with 16 fraction bits: x = 98304 is 1.5 cells, or pixel 48.
            int px = (c->x * 32) >> 16, py = (c->y * 32) >> 16;
            ruko_draw_sprite_shadow(s, target, 4 * c->frame, 0, px - 3, py - 1, 4, 4, dark_col);
            ruko_draw_sprite(s, target, 4 * c->frame, 0, px - 2, py - 2, 4, 4);
        }
    }

    // 6-7. Shadows, then pieces, each followed by the outline of the held group.
    for (int pass = 0; pass < 2; pass++)
        for (int y = 0; y < 15; y++)
            for (int x = 14; x >= 0; x--) {
                // Pass 0 finishes the shadows of the whole room before pass 1 draws a piece, so no
                // shadow covers a neighbouring piece.
                draw_piece(target, pass, x, y);
                draw_outline(target, x, y);
            }
}
