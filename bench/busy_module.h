// A busier module than the title tune for the player benchmark: eight channels that all sound
// all the time, speed 3 (twice the ticks, so twice the crossfades), envelopes, vibrato,
// portamentos, arpeggios and volume changes. Written with the game's own XM writer.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundgen/xm_writer.h"

inline std::vector<uint8_t> busy_module_bytes()
{
    xmw_module m;
    m.name = "busy eight";
    m.channels = 8;
    m.speed = 3;
    m.bpm = 140;
    // Six looped instruments of different lengths and colours, two with envelopes.
    for (int k = 0; k < 6; k++) {
        xmw_instrument in;
        in.name = "voice " + std::to_string(k);
        const int period = 32 + 24 * k, cycles = 8 + k * 3;
        for (int i = 0; i < period * cycles; i++) {
            const double t = double(i % period) / period;
            double v = std::sin(6.283185307 * t) * (k % 2 ? 0.6 : 0.9);
            if (k % 3 == 1) v += 0.3 * (2 * t - 1);
            if (k % 3 == 2) v += 0.25 * std::sin(6.283185307 * 3 * t);
            in.sample.push_back(int16_t(v * 20000));
        }
        in.loop_start = period;
        in.loop_length = period * (cycles - 1);
        in.volume = 40 + 4 * k;
        in.relative_note = k % 2 ? 12 : 0;
        if (k == 2 || k == 5) in.envelope = {{0, 0}, {2, 64}, {10, 40}, {30, 48}, {80, 20}};
        m.instruments.push_back(in);
    }
    // Four patterns; each channel plays its own kind of effect so no arpeggio follows another.
    for (int p = 0; p < 4; p++) {
        xmw_pattern pat;
        pat.name = std::to_string(p);
        pat.cells.resize(size_t(xmw_rows) * 8);
        for (int r = 0; r < xmw_rows; r++) {
            for (int c = 0; c < 8; c++) {
                xmw_cell &e = pat.cells[size_t(r) * 8 + c];
                const bool on = (r + c) % (2 + c % 3) == 0;
                if (on || r == 0) {
                    e.note = uint8_t(37 + (r * 5 + c * 7 + p * 3) % 36);
                    e.instrument = uint8_t(1 + (c + p + r / 16) % 6);
                }
                if (!on && (r + c) % 5 == 0) e.volume = uint8_t(0x10 + 24 + (r * 7 + c) % 40);
                switch (c) {
                case 0:
                case 1:
                    e.effect = xmw_arpeggio;
                    e.param = uint8_t(r % 4 ? 0x37 : 0x47);
                    break;
                case 2:
                case 3:
                    e.effect = xmw_vibrato;
                    e.param = uint8_t(0x40 + 0x10 * c + 3 + r % 5);
                    break;
                case 4:
                    e.effect = (r / 4) % 2 ? xmw_porta_up : xmw_porta_down;
                    e.param = uint8_t(2 + r % 3);
                    break;
                case 5:
                    // Slides to every other new note instead of starting it.
                    if (on && r % 4 == 2) {
                        e.effect = xmw_tone_porta;
                        e.param = 0x20;
                    }
                    break;
                default: break;
                }
            }
        }
        m.patterns.push_back(pat);
    }
    m.order = {0, 1, 2, 3, 1, 2};
    return xmw_write(m);
}
