// Temporary.
#include "art.h"
namespace picgen {
// Empty bodies: calling any of these leaves the Art untouched.
void make_palettes(Art&) {}
void make_effects(Art&) {}
void make_title(Art&) {}
void make_pages(Art&) {}
void make_intro(Art&) {}
}
