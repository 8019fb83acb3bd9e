// The opening logo: the studio's mark written out by a quill, held, and faded away.
#include <algorithm>

#include "engine/ruko.h"
#include "game/play/colours.h"
#include "game/play/logo.h"
#include "game/play/startup.h"

namespace {

// Milliseconds from the first frame; the whole sequence stays well inside 7.5 seconds.
const int FADE_IN = 400, WRITTEN = 1600, FADE_OUT = 3000, END = 3600, LIMIT = 7500;

struct speck {
    int x, y, dx, dy, life; // 16.16 position and speed; life in frames
};

speck specks[64];

void draw_frame_at(int t, int cx, int cy)
{
    ruko_bitmap *page = ruko_back_page;
    ruko_clear_bitmap(page);
    ruko_bitmap *mark = pod_bitmap(POD_LOGO, 0);
    if (!mark) return;
    int left = cx - mark->w / 2, top = cy - mark->h / 2;
    int frame = std::min(7, t * 8 / WRITTEN);
    ruko_bitmap *shown = t < WRITTEN ? pod_bitmap(POD_LOGO_WRITING, frame) : mark;
    if (!shown) shown = mark;
    ruko_draw_sprite(shown, page, 0, 0, left, top, shown->w, shown->h);

    for (const speck &s : specks)
        if (s.life > 0) ruko_putpixel(page, s.x >> 16, s.y >> 16, s.life > 20 ? 15 : 104);

    ruko_bitmap *quill = pod_bitmap(POD_LOGO_QUILL, 0);
    if (!quill || t >= FADE_OUT) return;
    // The quill's tip follows the writing edge, bobbing as it writes, then lifts away.
    int edge = left + std::min(mark->w, t * mark->w / WRITTEN);
    int bob = t < WRITTEN ? ((t / 40) % 4 == 0 ? 2 : 0) : 0;
    int lift = t < WRITTEN ? 0 : (t - WRITTEN) * 60 / (FADE_OUT - WRITTEN);
    int tip_y = cy + mark->h / 4 - bob - lift;
    ruko_draw_sprite(quill, page, 0, 0, edge, tip_y - quill->h, quill->w, quill->h);
}

void move_specks(int t, int cx, int cy, int mark_w)
{
    for (speck &s : specks) {
        if (s.life <= 0) continue;
        s.x += s.dx;
        s.y += s.dy;
        s.dy += 0x1800;
        s.life--;
    }
    if (t >= WRITTEN) return;
    // Ink flecks fly off the tip while it writes.
    int edge = cx - mark_w / 2 + t * mark_w / WRITTEN;
    for (speck &s : specks)
        if (s.life <= 0) {
            s = {edge * 65536, (cy + 8) * 65536, ruko_random(0x20000) - 0x10000,
                 -ruko_random(0x20000), 30 + ruko_random(20)};
            break;
        }
}

} // namespace

void do_opening_logo()
{
    if (!ruko_back_page) return;
    for (speck &s : specks) s = {};
    ruko_bitmap *mark = pod_bitmap(POD_LOGO, 0);
    int mark_w = mark ? mark->w : 0;
    uint8_t *pal = game_palette(3);
    while (ruko_keypressed()) ruko_readkey();
    int buttons = 0;
    ruko_get_mouse(nullptr, nullptr, &buttons);
    int held = buttons; // a button already down does not end it; a new press does
    int start = ruko_get_time();
    for (;;) {
        int t = ruko_get_time() - start;
        if (t >= END || t >= LIMIT || ruko_quit) break;
        move_specks(t, 320, 240, mark_w);
        draw_frame_at(t, 320, 240);
        int level = 256;
        if (t < FADE_IN) level = t * 256 / FADE_IN;
        else if (t >= FADE_OUT) level = std::max(0, (END - t) * 256 / (END - FADE_OUT));
        if (pal) ruko_fade_palette_moment(ruko_black_palette, pal, level);
        ruko_blit_back_page();
        ruko_flip_screen();
        ruko_handle_messages();

        bool key = false;
        while (ruko_keypressed()) {
            ruko_readkey();
            key = true;
        }
        ruko_get_mouse(nullptr, nullptr, &buttons);
        bool click = (buttons & ~held) != 0;
        held &= buttons;
        if (key || click) break;
    }
    if (pal) ruko_fade_palette_moment(ruko_black_palette, pal, 0);
    ruko_clear_bitmap(ruko_back_page);
}
