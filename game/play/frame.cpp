// Composes a frame of level play, and the side buttons' handler.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/ruko.h"
#include "game/play/board.h"
#include "game/play/colours.h"
#include "game/play/effects.h"
#include "game/play/frame.h"
#include "game/play/hint.h"
#include "game/play/keyplay.h"
#include "game/play/instructions.h"
#include "game/play/level.h"
#include "game/play/startup.h"
#include "game/play/title.h"
#include "game/rules/eater.h"
#include "game/rules/hooks.h"
#include "game/rules/level_state.h"
#include "game/rules/recording.h"

// Composes each frame in the back page from back to front, then fades the palette and presents it.
// The board, key cursor and blast are drawn first and shaken together; the panel, celebration,
// texts, buttons and balloons follow, so the shake does not move them. Positions and counters come
// from the tick code, and drawing leaves their movement to it. The side buttons are drawn through
// a GUI broadcast that reaches their handler, which also turns a release on a button into
// menu_option.
const int32_t rainbow_col[8] = {69, 45, 79, 127, 66, 64, 60, 68};

// Speed measurements, switched on from the environment: QM_FRAME_LOG=FILE writes one line per
// frame: the main thread's CPU time of the frame's own work since the last present (events,
// ticks, drawing and the conversion), the wall time of presenting, the celebration's count,
// the sparkles, and the CPU time of drawing and conversion alone, in microseconds.
// QM_NO_FLIP=1 skips presenting.
namespace {
struct frame_timing {
    FILE *log = nullptr;
    bool no_flip = false;
    // Stays -1 until a frame has been logged, which marks the very first one.
    long long last_end = -1;
    long long draw_start = 0;
    frame_timing()
    {
        // A value of 0, or one that is not a number, leaves presenting on.
        no_flip = std::getenv("QM_NO_FLIP") && std::atoi(std::getenv("QM_NO_FLIP")) != 0;
        // The file is emptied at each start. If it cannot be opened, log stays null and measuring
        // is off.
        if (const char *path = std::getenv("QM_FRAME_LOG")) log = std::fopen(path, "w");
    }
    static long long now_us(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
    }
};
// Built at the first call, so the environment is read once.
frame_timing &timing()
{
    static frame_timing t;
    return t;
}
} // namespace

static cpod *font(int n)
{
    return gfx_pod[n];
}

// Accepts null, so a pod_bitmap result can be passed on unchecked.
static void draw_centred(ruko_bitmap *target, ruko_bitmap *s, int cx, int cy)
{
    if (s) ruko_draw_sprite(s, target, 0, 0, cx - s->w / 2, cy - s->h / 2, s->w, s->h);
}

namespace {
// The frame number each back-page pixel was last darkened by a confetti shadow in: shadows that
// overlap darken a pixel only once, as the board's shadows do.
uint16_t shadow_stamp[480][640];
// Raised before its first use, so a stamp of 0 means never darkened.
uint16_t shadow_frame = 0;

void next_shadow_frame()
{
    // After 65535 frames the number wraps and would match old stamps, leaving pixels without their
    // shadow. The stamps are cleared and counting starts again at 1.
    if (++shadow_frame == 0) {
        std::fill(&shadow_stamp[0][0], &shadow_stamp[0][0] + 480 * 640, uint16_t(0));
        shadow_frame = 1;
    }
}

// Darkens the target through dark_col under the sprite's mask at (dx, dy), skipping pixels
// already darkened in this frame.
void confetti_shadow(ruko_bitmap *pic, ruko_bitmap *target, int dx, int dy)
{
    // The stamps cover 640 x 480 pixels; a larger or deeper target gets the plain shadow, where
    // overlaps may darken twice.
    if (target->w > 640 || target->h > 480 || target->depth != 8) {
        ruko_draw_sprite_shadow(pic, target, 0, 0, dx, dy, pic->w, pic->h, dark_col);
        return;
    }
    // Clips to the target: dx = -3 starts at column 3, and dx = 630 with a width of 640 stops at
    // column 10.
    int x0 = std::max(0, -dx), x1 = std::min(pic->w, target->w - dx);
    int y0 = std::max(0, -dy), y1 = std::min(pic->h, target->h - dy);
    for (int y = y0; y < y1; y++) {
        const uint8_t *s = pic->line[y];
        uint8_t *d = target->line[dy + y] + dx;
        uint16_t *st = shadow_stamp[dy + y] + dx;
        // A select, not a test, per pixel: the pattern of set and stamped pixels is too
        // ragged for the branch predictor.
        for (int x = x0; x < x1; x++) {
            const bool darken = (s[x] != 0) & (st[x] != shadow_frame);
            const uint8_t old = d[x];
            d[x] = darken ? dark_col[old] : old;
            st[x] = darken ? shadow_frame : st[x];
        }
    }
}

// Eight pictures to a colour, each shown for four ticks: colour 1 at age 21 gives 16 + 5 = 21.
ruko_bitmap *confetti_picture(const sparkle_rec *s)
{
    return pod_bitmap(POD_SPARKLES, 8 * (s->colour + 1) + (s->age / 4) % 8);
}
} // namespace

// Walks the pool twice, because shadows drawn together with the pieces would darken confetti
// already drawn.
void draw_sparkles(ruko_bitmap *target)
{
    if (!sparkle) return;
    // All confetti shadows first, each pixel darkened at most once; then the pieces.
    next_shadow_frame();
    for (int pos = 0; pos < sparkle->count; pos++) {
        auto *s = static_cast<sparkle_rec *>(sparkle->items[sparkle->order[pos]]);
        if (s->kind != 2) continue;
        if (ruko_bitmap *pic = confetti_picture(s))
            confetti_shadow(pic, target, (s->x >> 16) - pic->w / 2 - 10,
                            (s->y >> 16) - pic->h / 2 + 5);
    }
    for (int pos = 0; pos < sparkle->count; pos++) {
        auto *s = static_cast<sparkle_rec *>(sparkle->items[sparkle->order[pos]]);
        int x = s->x >> 16, y = s->y >> 16;
        ruko_bitmap *pic = nullptr;
        if (s->kind == 1) {
            pic = pod_bitmap(POD_SPARKLES, 2);
        } else if (s->kind == 2) {
            pic = confetti_picture(s);
        } else if (s->kind == SPARKLE_DEBRIS) {
            // The chunks lie side by side in one picture, six pixels apart, and colour picks one.
            // Its shadow falls two pixels to the left and below.
            if (ruko_bitmap *chunks = pod_bitmap(POD_CHOCOLATE, 11)) {
                ruko_draw_sprite_shadow(chunks, target, 6 * (s->colour & 7), 0, x - 5, y - 1, 6, 6,
                                        dark_col);
                ruko_draw_sprite(chunks, target, 6 * (s->colour & 7), 0, x - 3, y - 3, 6, 6);
            }
            continue;
        } else if (s->kind == 3) {
            int life = std::max(s->lifetime, 1);
            // Sixteen pictures spread over the life: age 30 of 60 gives 8, picture 40. A sparkle
            // still exists when its age equals its lifetime, which would give 16, hence the limit
            // of 15.
            pic = pod_bitmap(POD_SPARKLES, 32 + std::min(15, std::max(0, 16 * s->age / life)));
        }
        draw_centred(target, pic, x, y);
    }
}

// The blast: for its first ticks the board round it lights up, and its flash (eight frames of
// fire and smoke) grows over the cells it blew up.
static void draw_blast(ruko_bitmap *page)
{
    // The same 24 ticks as the shake, although blast_t runs on to 60.
    if (blast_t < 0 || blast_t >= 24) return;
    static uint8_t light_col[256];
    static const uint8_t *made_for = nullptr;
    const uint8_t *pal = game_palette(3);
    // The table is rebuilt when the palette's address changes; new colours at the same address
    // would go unnoticed.
    if (pal && made_for != pal) {
        // Each colour a third of the way to white.
        for (int i = 0; i < 256; i++)
            light_col[i] = static_cast<uint8_t>(ruko_find_colour(
                pal[3 * i] + (255 - pal[3 * i]) / 3, pal[3 * i + 1] + (255 - pal[3 * i + 1]) / 3,
                pal[3 * i + 2] + (255 - pal[3 * i + 2]) / 3, pal));
        made_for = pal;
    }
    if (blast_t < 4 && made_for) {
        // The lit circle grows over four ticks: 72, 96, 120 and 144 pixels. Its right limit of 480
        // keeps it off the panel.
        int r = 72 + 24 * blast_t;
        for (int y = std::max(0, blast_y - r); y < std::min(480, blast_y + r); y++)
            for (int x = std::max(0, blast_x - r); x < std::min(480, blast_x + r); x++)
                if ((x - blast_x) * (x - blast_x) + (y - blast_y) * (y - blast_y) < r * r)
                    page->line[y][x] = light_col[page->line[y][x]];
    }
    // Three ticks to a picture, so 24 ticks show pictures 56 to 63.
    draw_centred(page, pod_bitmap(POD_SPARKLES, 56 + blast_t / 3), blast_x, blast_y);
}

// Moves the board (the left 480 x 480) by (dx, dy), repeating its edge into the gap.
static void shake_board(ruko_bitmap *page, int dx, int dy)
{
    if ((dx == 0 && dy == 0) || page->w < 480 || page->h < 480 || page->depth != 8) return;
    static uint8_t rows[480][480];
    // Works from a copy, since rows and pixels are overwritten while later ones still need them.
    for (int y = 0; y < 480; y++) std::memcpy(rows[y], page->line[y], 480);
    for (int y = 0; y < 480; y++) {
        // With dy = 4, rows 0 to 4 all take row 0, which fills the gap at the top.
        const uint8_t *src = rows[std::clamp(y - dy, 0, 479)];
        uint8_t *d = page->line[y];
        for (int x = 0; x < 480; x++) d[x] = src[std::clamp(x - dx, 0, 479)];
    }
}

// Always writes to the back page, whichever page its caller is drawing.
static void outlined(const char *text, int x, int y, int outline, int colour)
{
    ruko_draw_text_phat(ruko_back_page, text, font(POD_FONT), x, y, 3, outline, colour);
}

// The words on the solved banner: how many moves this solution took, and the best before it
// or that this one is the new best.
static void draw_banner_text(ruko_bitmap *page)
{
    char text[256];
    // The last argument of brix_format matches the number of values printed, here and in the other
    // calls.
    std::snprintf(text, sizeof text, brix_format("INTERFACE", solved_moves == 1 ? 22 : 21, 1),
                  solved_moves);
    ruko_draw_text_phat(page, text, font(POD_FONT), 320, 230, 3, 31, 15);
    // A best of 0 means there was no earlier solution. With a best of 40, 38 moves are a new best,
    // while 40 moves show the old one.
    if (solved_best == 0 || solved_moves < solved_best)
        std::snprintf(text, sizeof text, "%s", brix_text("INTERFACE", 24));
    else std::snprintf(text, sizeof text, brix_format("INTERFACE", 23, 1), solved_best);
    ruko_draw_text_phat(page, text, font(POD_FONT), 320, 248, 3, 31, 106);
}

// The order of the calls decides what covers what, so moving a call changes the picture. The
// measuring at the end does not alter what is drawn.
void draw_frame()
{
    ruko_bitmap *page = ruko_back_page;
    if (!page) return;
    if (timing().log) timing().draw_start = frame_timing::now_us(CLOCK_THREAD_CPUTIME_ID);
    draw_puzzle_state(page);
    draw_key_cursor(page);
    draw_blast(page);
    int shake_x = 0, shake_y = 0;
    blast_shake(&shake_x, &shake_y);
    // Comes after everything that belongs to the board and before the celebration and sparkles,
    // which stay still.
    shake_board(page, shake_x, shake_y);

    if (ruko_bitmap *panel = pod_bitmap(POD_PLAY, 3)) {
        ruko_blit(panel, page, 0, 0, 480, 0, 160, 480);
        // Copies column 481 over column 480, so the panel's first column disappears.
        if (!show_black_line) ruko_blit(page, page, 481, 0, 480, 0, 1, 480);
    }

    if (finished_level_count != 0) {
        if (finished_level_count <= 79) {
            int f = 15 * finished_level_count / 80;
            // Runs up to 7 and back: count 40 gives picture 55, the peak, and count 79 is back at
            // 48.
            int i = f <= 7 ? f : 14 - f;
            draw_centred(page, pod_bitmap(POD_SPARKLES, 48 + i), last_eater_x * 32 + 16,
                         last_eater_y * 32 + 16);
        }
        // The banner follows the confetti burst, which move_all sets off at 100.
        if (finished_level_count > 100) {
            if (ruko_bitmap *mask = pod_bitmap(POD_BALLOONS, 23)) {
                ruko_draw_sprite_shadow(mask, page, 0, 0, 170, 210, 280, 80, dark_col);
                ruko_draw_sprite(mask, page, 0, 0, 180, 200, mask->w, mask->h);
            }
            if (ruko_bitmap *layer = pod_bitmap(POD_BALLOONS, 28))
                ruko_draw_sprite_col(layer, page, 0, 0, 180, 200, layer->w, layer->h,
                                     rainbow_col[(game_ticks / 8) % 8], 0);
            draw_banner_text(page);
        }
    }

    // Drawn after the banner, so confetti falls in front of it.
    draw_sparkles(page);

    if (menu_mode == 1) ruko_draw_text_c(page, brix_text("INTERFACE", 1), font(POD_FONT), 560, 100);
    else if (menu_mode == 2)
        ruko_draw_text_c(page, brix_text("INTERFACE", 14), font(POD_FONT), 560, 270);
    else if (menu_mode == 3)
        ruko_draw_text_c(page, brix_text("INTERFACE", 15), font(POD_FONT), 560, 160);

    // The buttons paint themselves over the panel on this message; the focus mark and hint must
    // come later to lie on top.
    ruko_gui_broadcast(GUI_DRAW, 0);
    draw_side_focus(page);
    draw_hint(page);

    if (menu_mode != 1) {
        char text[256];
        int moves = rec_get_moves(), max_moves = rec_get_max_moves();
        std::snprintf(text, sizeof text, brix_format("INTERFACE", moves == max_moves ? 16 : 17, 2),
                      moves, max_moves);
        outlined(text, 560, 98, 103, 106);
        // Rooms are counted from 0 inside and from 1 on the screen.
        if (current_source == 1) {
            std::snprintf(text, sizeof text, brix_format("INTERFACE", 18, 1), current_room + 1);
            outlined(text, 560, 78, 103, 106);
        }
    }

    // All shadows come before all balloons, so no shadow falls on a balloon.
    draw_balloons(page, 0);
    draw_balloons(page, 1);

    if (show_message_count > 0) outlined(message_string, 320, 400, 31, 15);
    if (showing_info == 1) draw_instructions();

    ruko_draw_mouse_cursor(page);
    // Fades in from black over a room's first 32 ticks: 8 * 32 reaches 256, where it stays.
    ruko_fade_palette_moment(ruko_black_palette, game_palette(3), std::min(8 * game_ticks, 256));
    ruko_blit_back_page();
    frame_timing &t = timing();
    if (!t.log) {
        if (!t.no_flip) ruko_flip_screen();
        return;
    }
    // Work is measured in CPU time, presenting by the wall clock, because waiting for the display
    // uses hardly any CPU time.
    long long work_end = frame_timing::now_us(CLOCK_THREAD_CPUTIME_ID);
    long long flip_start = frame_timing::now_us(CLOCK_MONOTONIC);
    if (!t.no_flip) ruko_flip_screen();
    long long flip_us = frame_timing::now_us(CLOCK_MONOTONIC) - flip_start;
    // At a room's start the span since the last present would include loading, so the time of day
    // is written instead.
    if (t.last_end < 0 || game_ticks == 0) // a room's first frame
        std::fprintf(t.log, "first %lld\n", frame_timing::now_us(CLOCK_REALTIME));
    else
        std::fprintf(t.log, "%lld %lld %d %d %lld\n", work_end - t.last_end, flip_us,
                     finished_level_count, sparkle ? sparkle->count : 0, work_end - t.draw_start);
    // Read after the log line is written, so writing it does not count towards the next frame.
    t.last_end = frame_timing::now_us(CLOCK_THREAD_CPUTIME_ID);
}

// Draws one side button and answers its mouse messages. The number in data[3] decides the label,
// the extras and the option chosen.
void vhand_button(guie *e, int, int, int, int message)
{
    int n = static_cast<int>(e->data[3]);
    // Shifts the face down by one pixel when both low flag bits are set, while the shadow stays
    // where it is.
    int p = (e->flags & 3) == 3 ? 1 : 0;
    switch (message) {
    case GUI_DRAW: {
        ruko_bitmap *bmp = e->bmp;
        if (!bmp) return;
        int hover = 0;
        if (ruko_bitmap *chart = pod_bitmap(POD_TITLE, 8)) {
            // The hover colour comes from a picture: column n of its top row, or column 0 where
            // that pixel is 0.
            hover = ruko_getpixel(chart, n, 0);
            if (hover == 0) hover = ruko_getpixel(chart, 0, 0);
        }
        if (ruko_bitmap *mask = pod_bitmap(POD_TITLE, 41))
            ruko_draw_sprite_shadow(mask, bmp, 1, 1, e->x + 1, e->y + 1, e->w - 2, e->h - 2,
                                    dark_col2);
        if (e->flags & GUI_FLAG_OVER)
            ruko_rectfill(bmp, e->x + 1, e->y + 1 + p, e->x + e->w - 2, e->y + e->h - 2 + p, hover);
        // Fits one picture to the button's width: the left part is cut ten pixels short and the
        // end piece is taken from column 110.
        if (ruko_bitmap *body = pod_bitmap(POD_TITLE, 24)) {
            ruko_draw_sprite(body, bmp, 0, 0, e->x, e->y + p, e->w - 10, body->h);
            ruko_draw_sprite(body, bmp, 110, 0, e->x + e->w - 10, e->y + p, 10, body->h);
        }
        char label[256] = "?";
        // Sets the usual name first; the tests below replace it for special buttons, so they must
        // come later. A button matched by none keeps the "?".
        if (n >= 0 && n <= MENU_LAST_NAMED)
            std::snprintf(label, sizeof label, "%s", brix_text("BUTTON_NAME", n));
        if (n == MENU_HINT) std::snprintf(label, sizeof label, "%s", brix_text("HINTS", 0));
        if (n >= MENU_PREVIOUS_ROOM) {
            // Arrow buttons carry a picture instead of words: 48 for even numbers, 49 for odd.
            label[0] = 0;
            if (ruko_bitmap *pic = pod_bitmap(POD_TITLE, n % 2 == 0 ? 48 : 49))
                ruko_draw_sprite(pic, bmp, 0, 0, e->x, e->y + p, pic->w, pic->h);
        }
        if (n == MENU_SCREEN_MODE)
            std::snprintf(label, sizeof label, "%s",
                          brix_text("INTERFACE", cconfig.windowed == 0 ? 12 : 11));
        if (n == MENU_SCREEN_SHAKE)
            std::snprintf(label, sizeof label, "%s",
                          brix_text("INTERFACE", screen_shake ? 25 : 26));
        // One room is remembered for each player and set, three sets to a player: player 2 with
        // set 1 uses entry 7.
        if (n == MENU_PLAY_ROOM)
            std::snprintf(label, sizeof label, brix_format("INTERFACE", 0, 1),
                          button_room[current_player * 3 + current_set] + 1);
        static const int32_t lang_of[4] = {LANG_CODE('e', 'n'), LANG_CODE('f', 'r'),
                                           LANG_CODE('d', 'e'), LANG_CODE('e', 's')};
        // The four language buttons must keep consecutive numbers in the order of lang_of, since
        // the difference is the index.
        if (n >= MENU_ENGLISH && n <= MENU_SPANISH && language_code == lang_of[n - MENU_ENGLISH])
            if (ruko_bitmap *mark = pod_bitmap(POD_TITLE, 49))
                ruko_draw_sprite(mark, bmp, 0, 0, e->x, e->y, 20, 20);
        // A label wider than the button less four pixels falls back to the small font.
        cpod *f = ruko_get_text_width(label, font(POD_FONT)) <= e->w - 4 ? font(POD_FONT)
                                                                         : font(POD_FONT_SMALL);
        ruko_draw_text_phat(bmp, label, f, e->x + e->w / 2, e->y + 4 + p, 3, 0, 44);
        if (n == MENU_SOUND_VOLUME || n == MENU_MUSIC_VOLUME) {
            int volume = n == MENU_SOUND_VOLUME ? cconfig.sound_volume : cconfig.music_volume;
            if (ruko_bitmap *pips = pod_bitmap(POD_TITLE, 15))
                for (int k = 1; k <= 4; k++)
                    ruko_draw_sprite(pips, bmp, 0, volume / 64 >= k ? 9 : 0, e->x + 60 + 10 * k,
                                     e->y + 5 + p, 9, 9);
        }
        // The arrow to the previous set also writes the set's name, 80 pixels to the right of its
        // own left edge.
        if (n == MENU_PREVIOUS_SET)
            ruko_draw_text_ex(bmp, brix_text("PUZZLE_SET", current_set), font(POD_FONT), e->x + 80,
                              e->y + 4, 3, 15);
        if (n == MENU_PREVIOUS_PLAYER)
            ruko_draw_text_ex(bmp, brix_text("PLAYER_NAME", current_player), font(POD_FONT),
                              e->x + 80, e->y + 4, 3, 15);
        break;
    }
    case GUI_RELEASE:
        if (e->flags & GUI_FLAG_OVER) menu_option = n; // released on the button, not dragged off
        break;
    case GUI_ENTER:
        // Selects the remembered room as the pointer enters, unless a menu option is already
        // waiting to be handled.
        if ((n == MENU_PLAY_ROOM || n == MENU_PREVIOUS_ROOM || n == MENU_NEXT_ROOM) &&
            (e->flags & GUI_FLAG_OVER) && menu_option == MENU_NONE)
            select_current_room(button_room[current_player * 3 + current_set]);
        e->data[5] = ruko_get_time();
        play_sound(SOUND_HOVER);
        break;
    case GUI_HOVER:
    case GUI_HELD:
        if (n == MENU_PLAY_ROOM || n == MENU_PREVIOUS_ROOM || n == MENU_NEXT_ROOM) show_room_t = 1;
        break;
    case GUI_PRESS: play_sound(SOUND_PRESS); break;
    }
}
