// The opening logo.
#pragma once

// The studio mark, at most 7.5 seconds; a key or a click ends it.
void do_opening_logo();
