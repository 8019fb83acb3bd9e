// The element pool and the per-pump mouse pass that turns pointer changes into messages.
#include "engine/gui/gui.h"

#include "engine/core/input.h"
#include "engine/core/main.h"
#include "engine/files/container.h"

// Keeps the screen's elements in a fixed pool and turns the mouse state into handler messages.
// ruko_process_gui compares the current pointer and buttons with what the last pass left in lmb,
// the click1 values and each element's flags. It walks from the highest index down, so the topmost
// element under the pointer wins, while broadcasts and keys walk upwards. A handler may remove
// elements, so slots are looked up again after a message before more is done with them.
cpod *ruko_gui = nullptr;
int lmb = 0;
int click1_x = 0, click1_y = 0;
int click1_t = 0;

// A slot holds an element when its type is set; the pea pod's records are the elements.
static guie *slot_element(int index)
{
    // This is the pod's own type entry, not guie::type, which is 0 for a plain element that is in
    // use.
    if (!ruko_gui || index < 0 || index >= ruko_gui->capacity || ruko_gui->types[index] == 0)
        return nullptr;
    return reinterpret_cast<guie *>(ruko_gui->items[index]);
}

void ruko_gui_init()
{
    if (!ruko_gui) ruko_gui = ruko_create_pea_pod(RUKO_GUI_POOL_SIZE, sizeof(guie));
}

void ruko_gui_exit()
{
    ruko_destroy_pod(ruko_gui);
    ruko_gui = nullptr;
}

int ruko_add_guie(ruko_bitmap *bmp, int x, int y, int w, int h, int type, ruko_gui_handler handler)
{
    if (!ruko_gui) return 0;
    int slot = cpod_get_free_item(ruko_gui);
    if (slot < 0) return 0;
    guie *e = reinterpret_cast<guie *>(ruko_gui->items[slot]);
    e->type = type;
    e->x = x;
    e->y = y;
    e->w = w;
    e->h = h;
    // A reused slot must not inherit the over or pressed state of its former element.
    e->flags = 0;
    e->bmp = bmp;
    e->handler = handler;
    for (auto &d : e->data) d = 0;
    return slot;
}

void ruko_delete_guie(int index)
{
    if (slot_element(index)) cpod_delete_item_soft(ruko_gui, index);
}

void ruko_gui_clear()
{
    if (ruko_gui) cpod_clear(ruko_gui);
    // ruko_process_gui accepts a press only while lmb is 0, so the button must first be seen up in
    // a later pass.
    lmb = 1;
}

guie *ruko_get_gui_element(int index)
{
    // Unlike slot_element, this also returns free slots; a caller that scans the pool must check
    // the pod's types itself.
    if (!ruko_gui || index < 0 || index >= RUKO_GUI_POOL_SIZE || index >= ruko_gui->capacity)
        return nullptr;
    return reinterpret_cast<guie *>(ruko_gui->items[index]);
}

int ruko_gui_num_elements()
{
    return ruko_gui ? ruko_gui->count : 0;
}

int ruko_gui_cursor_element()
{
    if (!ruko_gui) return -1;
    for (int i = ruko_gui->capacity - 1; i >= 0; i--) {
        guie *e = slot_element(i);
        if (e && (e->flags & GUI_FLAG_OVER)) return i;
    }
    return -1;
}

static void send(guie *e, int x, int y, int b, int message)
{
    if (e->handler) e->handler(e, x, y, b, message);
}

void ruko_process_gui()
{
    if (!ruko_gui || ruko_gui->count == 0) return;

    int px = 0, py = 0, b = 0;
    ruko_get_mouse(&px, &py, &b);
    // 400 is 20 pixels squared: a move of 12 by 16 counts as far (144 + 256 = 400), one of 12 by
    // 15 does not (369).
    int dx = px - click1_x, dy = py - click1_y;
    bool far =
        dx * dx + dy * dy >= 400; // measured against the previous press, before this pass moves it
    bool taken = false;

    for (int i = ruko_gui->capacity - 1; i >= 0; i--) {
        guie *e = slot_element(i);
        if (!e) continue;
        bool inside = px >= e->x && px < e->x + e->w && py >= e->y && py < e->y + e->h;
        if (!taken && inside) {
            taken = true;
            if (b == 0 && !(e->flags & GUI_FLAG_PRESSED)) send(e, px, py, b, GUI_HOVER);
            if (!slot_element(i)) continue; // a handler may clear the screen's elements
            // lmb == 0 means the button was up in the previous pass, so dragging a held button
            // onto an element does not press it.
            if (b != 0 && !(e->flags & GUI_FLAG_PRESSED) && lmb == 0) {
                e->flags |= GUI_FLAG_PRESSED;
                send(e, px, py, b, GUI_PRESS);
                int now = ruko_get_time();
                if (slot_element(i) && now - click1_t <= 499 && !far)
                    send(e, px, py, b, GUI_DOUBLE);
                // Stored after the double-click test, which needs the previous press, and before
                // the removal check, so a press that deletes its element is still remembered.
                click1_t = now;
                click1_x = px;
                click1_y = py;
                if (!slot_element(i)) continue;
            }
            if (!(e->flags & GUI_FLAG_OVER)) {
                e->flags |= GUI_FLAG_OVER;
                send(e, px, py, b, GUI_ENTER);
                if (!slot_element(i)) continue;
            }
        } else if (e->flags & GUI_FLAG_OVER) {
            // Cleared before the message, so a handler that draws from the flags, like
            // vhand_dummy, shows the new state.
            e->flags &= ~GUI_FLAG_OVER;
            send(e, px, py, b, GUI_LEAVE);
            if (!slot_element(i)) continue;
        }
        // Runs whether or not the pointer is still inside, which lets a scroll bar be dragged from
        // outside its area. A new press also gets its first GUI_HELD in the same pass.
        if (e->flags & GUI_FLAG_PRESSED) {
            if (b == 0) {
                e->flags &= ~GUI_FLAG_PRESSED;
                send(e, px, py, b, GUI_RELEASE);
                // A click is a release within 499 ms of the press and less than 20 pixels from it.
                if (slot_element(i) && ruko_get_time() - click1_t <= 499 && !far)
                    send(e, px, py, b, GUI_CLICK);
            } else {
                send(e, px, py, b, GUI_HELD);
            }
        }
    }
    lmb = b;
}

void ruko_gui_broadcast(int message, int type)
{
    if (!ruko_gui) return;
    int x = 0, y = 0, b = 0;
    ruko_get_mouse(&x, &y, &b);
    // Index order from the bottom element up; elements added on the way are reached too.
    for (int i = 0; i < ruko_gui->capacity; i++) {
        guie *e = slot_element(i);
        // Type 0 selects every element, so plain elements cannot be addressed on their own.
        if (e && (type == 0 || e->type == type)) send(e, x, y, b, message);
    }
}

void ruko_gui_message(int index, int message)
{
    guie *e = slot_element(index);
    if (!e) return;
    int x = 0, y = 0, b = 0;
    ruko_get_mouse(&x, &y, &b);
    send(e, x, y, b, message);
}

void ruko_gui_message_ex(int index, int message, int a, int b, int c)
{
    guie *e = slot_element(index);
    if (e) send(e, a, b, c, message);
}

void ruko_gui_key_event(int key)
{
    if (!ruko_gui) return;
    for (int i = 0; i < ruko_gui->capacity; i++) {
        guie *e = slot_element(i);
        // The key code travels in the x argument, where vhand_textfield reads it.
        if (e && (e->type == GUI_TYPE_TEXTFIELD || e->type == GUI_TYPE_SCROLLBOX))
            send(e, key, 0, 0, GUI_KEY);
    }
}
