// The table of calls the rules make out to level play; empty entries do nothing.
#include "game/rules/hooks.h"

namespace {
rules_hooks hooks;
}

rules_hooks set_rules_hooks(const rules_hooks &table)
{
    rules_hooks old = hooks;
    hooks = table;
    return old;
}

const rules_hooks &installed_rules_hooks()
{
    return hooks;
}

void play_sound(int n)
{
    if (hooks.play_sound) hooks.play_sound(n);
}

void stop_sound(int n)
{
    if (hooks.stop_sound) hooks.stop_sound(n);
}

void make_crumbs_explosion(int cx, int cy, int count, int sprite)
{
    if (hooks.make_crumbs_explosion) hooks.make_crumbs_explosion(cx, cy, count, sprite);
}

const char *interface_string(int line)
{
    const char *text = hooks.interface_string ? hooks.interface_string(line) : nullptr;
    return text ? text : " ";
}
