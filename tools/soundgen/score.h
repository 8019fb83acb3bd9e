// Reading a readable music score into an XM module whose instruments the synthesiser makes.
#pragma once
#include <string>

#include "xm_writer.h"

// Reads a score file (and the files it includes). The format, a line at a time:
//   module NAME...          song name (up to 20 characters)
//   bpm N / speed N         tempo, fixed for the whole song
//   channels N              1..8
//   include FILE            reads another file here (path relative to this one)
//   instrument NAME ... end an instrument: "base NOTE", "volume N", "envelope T:L ...",
//                           "loop START LENGTH" or "length S" (seconds), "peak DB", voice lines
//   pattern NAME ... end    64 rows; lines "CHANNEL INSTRUMENT TOKEN..." ("-" for no instrument)
//   order NAME...           the song, pattern by pattern (may repeat)
// A token is ITEM[MODS][:ROWS]. ITEM is a note (c4, f#5, bb3) played on the line's instrument,
// an instrument name played at its base note, "." to hold or "-" to silence. ROWS is how many
// rows the token lasts (default: as the token before). MODS: vNN volume 0..64, ~XY vibrato from
// the second row, ^XY arpeggio, /XX tone portamento to the note, uXX and dXX portamento up and
// down from the second row (XX, XY in hex). A "|" word checks that a bar (16 rows) ends there.
// On any damage returns false with "path:line: reason" in err.
bool read_score(const std::string &path, xmw_module &out, std::string &err);

// The XM note number of a MIDI note (C4 = 60 is XM note 49, "C-4"); 0 when out of range.
int xm_note_of_midi(int midi);
