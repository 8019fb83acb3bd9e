// The opening logo sequence (pods 15 to 17): our studio mark, its reveal frames and the quill.
#include <cmath>

#include "art.h"

namespace picgen {

namespace {
const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

Pic quill() {
  Canvas cv(24, 40);
  Sdf vane = polygon({20, 1, 23, 4, 12, 30, 7, 33, 8, 27});
  cv.fill(vane, [&](float x, float y) { return scale(col(15), bevel_light(vane, x, y, 3, 0.35f)); });
  cv.fill(capsule(19, 5, 7, 33, 0.6f), ramp("grey", 3));
  cv.fill(capsule(7, 33, 4, 39, 1.0f), ramp("brown", 6));
  cv.outline(col(31), 1);
  return to_board(cv);
}
}  // namespace

void make_intro(Art& art) {
  // Pod 15 item 0: the mark, a quill over the studio's name, on transparency.
  Pic name = make_logo_picture(kSerif, "Ruko Works", 36, col(15), col(104), col(31));
  Pic q = quill();
  Pic mark(std::max(name.w, 40) + 8, name.h + q.h + 12);
  stamp(mark, q, mark.w / 2 - q.w / 2, 2);
  stamp(mark, name, mark.w / 2 - name.w / 2, q.h + 8);
  PodPics& p15 = art.pod(15, "studio mark");
  p15.items[0] = mark;
  // Pod 16 items 0-7: the mark written out from left to right, the last frame whole.
  PodPics& p16 = art.pod(16, "studio mark reveal");
  for (int f = 0; f < 8; ++f) {
    Pic p(mark.w, mark.h);
    int edge = (f + 1) * mark.w / 8;
    for (int y = 0; y < mark.h; ++y)
      for (int x = 0; x < std::min(edge, mark.w); ++x) p.set(x, y, mark.at(x, y));
    p16.items[f] = p;
  }
  // Pod 17 item 0: the quill alone, which the sequence moves along the writing.
  art.pod(17, "studio quill").items[0] = q;
}

}  // namespace picgen
