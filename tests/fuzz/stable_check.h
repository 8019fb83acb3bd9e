// Shared checks of a string table read by a fuzz target.
#pragma once
#include <cstring>

#include "engine/files/stable.h"

// Keys are key characters only, line ranges are in order, and lookup finds the first
// copy of every key with exactly its lines.
inline void check_stable(stable *t)
{
    if (!t || t->nkeys < 0 || t->nlines < 0) __builtin_trap();
    for (int k = 0; k < t->nkeys; k++) {
        const char *key = t->keys[k];
        if (!key[0]) __builtin_trap();
        for (const char *p = key; *p; p++) {
            bool ok = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') ||
                      (*p >= '0' && *p <= '9') || *p == '_';
            if (!ok) __builtin_trap();
        }
        int end = k + 1 < t->nkeys ? t->first_line[k + 1] : t->nlines;
        if (t->first_line[k] < 0 || t->first_line[k] > end || end > t->nlines) __builtin_trap();
        int first = 0;
        while (strcmp(t->keys[first], key) != 0) first++;
        if (first != k) continue;
        int n = cdict_entries(t, key);
        if (n != end - t->first_line[k]) __builtin_trap();
        for (int i = 0; i < n; i++)
            if (ruko_sts(t, key, i) != t->lines[t->first_line[k] + i]) __builtin_trap();
        if (ruko_sts(t, key, n) != ruko_no_stable_string) __builtin_trap();
    }
}
