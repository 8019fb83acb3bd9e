// The scroll box (viewport, bar and arrow buttons) and the one-line text field.
#include "engine/gui/widgets.h"

#include <algorithm>
#include <cstring>

#include "engine/core/main.h"
#include "engine/files/container.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/text.h"

// Builds a scroll box from four pool elements and a text field from one, and handles their
// messages. The bar and the arrow buttons keep the box's address in data[6] and change its offset
// in data[0]; the box keeps its content handler in its own data[6] and passes messages on to it.
// The content height in the box's data[1] may change at any time, since the bar recomputes its
// geometry for each message. Because the parts point into the pool, the box must stay in place as
// long as they do.
static guie *box_of(guie *e)
{
    return reinterpret_cast<guie *>(e->data[6]);
}

int ruko_gui_add_scroll_box(ruko_bitmap *bmp, int x, int y, int w, int h,
                            ruko_gui_handler content_handler, int content_height, int colour1,
                            int colour2, int colour3)
{
    // The rightmost 16 pixels belong to the bar and buttons: a box at x 120 with w 240 has a view
    // 224 wide and its bar at x 344.
    int box = ruko_add_guie(bmp, x, y, w - 16, h, GUI_TYPE_SCROLLBOX, vhand_scrollbox);
    guie *b = ruko_get_gui_element(box);
    if (!b) return box;
    b->data[0] = 0;
    b->data[1] = content_height;
    b->data[2] = colour1;
    b->data[3] = colour2;
    b->data[4] = colour3;
    b->data[6] = reinterpret_cast<intptr_t>(content_handler);

    int up = ruko_add_guie(bmp, x + w - 16, y, 16, 16, GUI_TYPE_SCROLLBUTTON, vhand_scrollbutton);
    int down = ruko_add_guie(bmp, x + w - 16, y + h - 16, 16, 16, GUI_TYPE_SCROLLBUTTON,
                             vhand_scrollbutton);
    int bar =
        ruko_add_guie(bmp, x + w - 16, y + 16, 16, h - 32, GUI_TYPE_SCROLLBAR, vhand_scrollbar);
    // A full pool returns 0 for the parts it could not add; never rewire element 0 then.
    if (guie *e = up ? ruko_get_gui_element(up) : nullptr) {
        e->data[0] = 0;
        e->data[6] = reinterpret_cast<intptr_t>(b);
    }
    if (guie *e = down ? ruko_get_gui_element(down) : nullptr) {
        // data[0] tells the two buttons apart: 0 scrolls up, 1 scrolls down.
        e->data[0] = 1;
        e->data[6] = reinterpret_cast<intptr_t>(b);
    }
    if (guie *e = bar ? ruko_get_gui_element(bar) : nullptr) {
        // For the bar, data[0] says whether the thumb is being dragged and data[1] how far below
        // the thumb's top it was grabbed.
        e->data[0] = 0;
        e->data[1] = 0;
        e->data[6] = reinterpret_cast<intptr_t>(b);
    }
    return box;
}

void vhand_scrollbox(guie *e, int x, int y, int buttons, int message)
{
    // The content handler receives the box itself, so it finds its scroll offset in e->data[0].
    ruko_gui_handler content = reinterpret_cast<ruko_gui_handler>(e->data[6]);
    (content ? content : vhand_dummy)(e, x, y, buttons, message);
}

// The largest offset, limited below by 0.
static void limit_offset(guie *box, int range)
{
    // The order matters: content shorter than the view gives a negative range, and the second test
    // brings the offset back to 0.
    if (box->data[0] > range) box->data[0] = range;
    if (box->data[0] < 0) box->data[0] = 0;
}

void vhand_scrollbar(guie *e, int, int y, int, int message)
{
    guie *box = box_of(e);
    if (!box) return;
    int H = e->h, W = e->w, V = box->h;
    int K = static_cast<int>(box->data[1]);
    int O = static_cast<int>(box->data[0]);
    // The thumb is to the bar as the view is to the content. With H 158, V 190 and K 400, L = 158
    // * 190 / 400 = 75. The limits below keep it within the bar and at least half the bar's width
    // tall; max(K, 1) covers empty content.
    int L = (H * V) / std::max(K, 1);
    L = std::min(L, H);
    L = std::max(L, W / 2);
    int R = K - V;
    int R1 = std::max(R, 1);
    int T = H - L;
    // Maps the offset onto the thumb's free travel: with T = 83, R = 210 and O = 105, t = 41.
    int t = (T * O) / R1;

    switch (message) {
    case GUI_DRAW:
        ruko_rectfill(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1,
                      static_cast<int>(box->data[2]));
        ruko_rect_lit(e->bmp, e->x, e->y + t, e->x + e->w - 1, e->y + t + L - 1,
                      static_cast<int>(box->data[2]), static_cast<int>(box->data[3]),
                      static_cast<int>(box->data[4]));
        break;
    case GUI_PRESS: {
        // A press on the thumb starts a drag; one above or below it moves the content by a whole
        // view height.
        int r = y - e->y;
        if (r >= t && r < t + L) {
            e->data[0] = 1;
            e->data[1] = r - t;
            break;
        }
        box->data[0] = r < t ? O - V : O + V;
        limit_offset(box, R);
        break;
    }
    case GUI_HELD:
        // L < H also means T is above zero, so the division is defined.
        if (e->data[0] && L < H) {
            // The inverse of the thumb position. The + 1 makes up for rounding down: with T = 83
            // and R = 210, a thumb held at 41 gives 42 * 210 / 83 = 106, which draws at 41 again;
            // without it the result 103 would draw at 40.
            box->data[0] = ((y - e->y - static_cast<int>(e->data[1]) + 1) * R) / T;
            limit_offset(box, R);
        }
        break;
    case GUI_RELEASE: e->data[0] = 0; break;
    }
}

void vhand_scrollbutton(guie *e, int, int, int, int message)
{
    guie *box = box_of(e);
    if (!box) return;
    int c1 = static_cast<int>(box->data[2]), c2 = static_cast<int>(box->data[3]),
        c3 = static_cast<int>(box->data[4]);
    bool down_button = e->data[0] == 1;

    switch (message) {
    case GUI_DRAW: {
        bool pressed = e->flags & GUI_FLAG_PRESSED;
        if (pressed) ruko_rectfill(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, c2);
        else ruko_rect_lit(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, c1, c2, c3);
        int n = e->w / 3;
        int cx = e->x + e->w / 2;
        int sink = pressed ? 1 : 0;
        // For a 16-pixel button n is 5. Each row reaches one pixel further to both sides than the
        // last; the up arrow starts at its tip and goes down, the down arrow starts at its tip and
        // goes up.
        for (int i = 0; i < n; i++) {
            int row = down_button ? e->y + e->h / 2 + n / 2 - i : e->y + e->h / 2 - n / 2 + i;
            ruko_hline(e->bmp, cx - 1 - i, cx + i, row + sink, c3);
        }
        break;
    }
    case GUI_PRESS:
    case GUI_HELD:
        // Press and held both arrive in the first pass, so a new press moves 8 pixels and each
        // later pass 4.
        box->data[0] += down_button ? 4 : -4;
        limit_offset(box, static_cast<int>(box->data[1]) - box->h);
        break;
    }
}

int ruko_gui_add_text_field(ruko_bitmap *bmp, int x, int y, int w, int h, char *buffer, cpod *font,
                            int maximum)
{
    int found = -1;
    for (int i = 0; i < RUKO_GUI_POOL_SIZE; i++) {
        guie *e = ruko_get_gui_element(i);
        // The pod's type is checked as well because a free slot may still hold the record of an
        // old text field.
        if (!e || !ruko_gui || ruko_gui->types[i] == 0 || e->type != GUI_TYPE_TEXTFIELD) continue;
        // data[2] is 0 while a field is being edited, 1 once it is entered or replaced by another
        // field, and 2 after Escape.
        if (e->data[2] != 0) found = i; // the last finished field is reused
        else e->data[2] = 1;            // only one field takes keys
    }
    int index =
        found >= 0 ? found : ruko_add_guie(bmp, x, y, w, h, GUI_TYPE_TEXTFIELD, vhand_textfield);
    guie *e = ruko_get_gui_element(index);
    // On a full pool index is 0, and the element there is left alone unless it is a text field.
    if (!e || (found < 0 && e->type != GUI_TYPE_TEXTFIELD)) return index;
    e->x = x;
    e->y = y;
    e->w = w;
    e->h = h;
    e->bmp = bmp;
    if (buffer) buffer[0] = 0;
    e->data[0] = 0;
    e->data[2] = 0;
    // The limit leaves out the terminating zero, so the buffer needs at least maximum + 1 bytes.
    e->data[3] = maximum;
    e->data[6] = reinterpret_cast<intptr_t>(buffer);
    e->data[7] = reinterpret_cast<intptr_t>(font);
    return index;
}

void vhand_textfield(guie *e, int x, int, int, int message)
{
    // A finished field neither takes keys nor draws itself.
    if (e->data[2] != 0) return;
    char *buffer = reinterpret_cast<char *>(e->data[6]);
    cpod *font = reinterpret_cast<cpod *>(e->data[7]);
    // The length is kept here and not measured from the buffer, so code that writes the buffer
    // directly must update data[0] too.
    int count = static_cast<int>(e->data[0]);

    if (message == GUI_KEY) {
        if (!buffer) return;
        int key = x;
        if (key == 13) {
            e->data[2] = 1;
        } else if (key == 27) {
            e->data[2] = 2;
        } else if (key == 8 || key == 127) {
            if (count > 0) buffer[--count] = 0;
        } else if (key >= 32 && key <= 126) {
            if (count < e->data[3]) {
                buffer[count++] = static_cast<char>(key);
                buffer[count] = 0;
            }
        }
        e->data[0] = count;
    } else if (message == GUI_DRAW) {
        if (!e->bmp || !buffer) return;
        ruko_set_clip(e->bmp, e->x, e->y, e->x + e->w, e->y + e->h);
        ruko_draw_text(e->bmp, buffer, font, e->x, e->y);
        // Bit 512 of the millisecond clock flips every 512 ms, which makes the cursor blink.
        if (ruko_get_time() & 512) {
            // The cursor is the font's glyph for code 127, whatever the font's range.
            static const char cursor[2] = {127, 0};
            ruko_draw_text(e->bmp, cursor, font,
                           e->x + ruko_get_text_width(buffer, font) + ruko_get_text_spacing(),
                           e->y);
        }
        ruko_reset_clip(e->bmp);
    }
}

void vhand_dummy(guie *e, int, int, int, int message)
{
    int c3 = static_cast<int>(e->data[4]);
    switch (message) {
    case GUI_DRAW:
    case GUI_LEAVE:
    case GUI_RELEASE:
        ruko_rectfill(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, c3);
        // The pass clears the flag before it sends leave or release, so the bright border remains
        // only if the other flag is still set.
        ruko_rect(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1,
                  (e->flags & (GUI_FLAG_OVER | GUI_FLAG_PRESSED)) ? 240 : 40);
        break;
    case GUI_ENTER:
        if (!(e->flags & GUI_FLAG_PRESSED))
            ruko_rect(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, 90);
        break;
    case GUI_PRESS: ruko_rectfill(e->bmp, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, 255); break;
    }
}
