// What the rules call out to: level play's sounds, texts and effects, through one table.
// A null entry does nothing (interface_string then gives " "); the table starts with every
// entry null, so the tools and the rules' tests run the rules without any screen. Level play
// installs its own table at start (install_level_hooks, from pod_init); a test may install
// one that records the calls.
#pragma once

struct rules_hooks {
    // Starts sound n of the game's sound pod; stops it.
    void (*play_sound)(int n) = nullptr;
    void (*stop_sound)(int n) = nullptr;
    // count crumbs flying from the cell (cx, cy), drawn with the given sprite (an animal's
    // code when it eats, 10 for a blast).
    void (*make_crumbs_explosion)(int cx, int cy, int count, int sprite) = nullptr;
    // A line of the "INTERFACE" strings of the current language.
    const char *(*interface_string)(int line) = nullptr;
};

// Installs a table and gives back the one it replaces.
rules_hooks set_rules_hooks(const rules_hooks &hooks);
const rules_hooks &installed_rules_hooks();

// The calls the rules make, each through the installed table.
void play_sound(int n);
void stop_sound(int n);
void make_crumbs_explosion(int cx, int cy, int count, int sprite);
const char *interface_string(int line);
