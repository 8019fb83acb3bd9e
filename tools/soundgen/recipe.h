// Reading sound recipes: line-based text files of layered synthesiser voices.
#pragma once
#include <string>
#include <vector>

#include "synth.h"

// One meaningful line of a source file: its words, with comments (from a word that starts with
// '#') and blank lines removed.
struct text_line {
    int number = 0;
    std::vector<std::string> words;
};

// Reads a text file into lines of words. False with "path: reason" in err when it cannot be read.
bool read_text_lines(const std::string &path, std::vector<text_line> &out, std::string &err);

// "C4" is 60 (middle C), "A4" 69, "F#3", "Bb5"; false when the text is no note name.
bool parse_note_name(const std::string &text, int &midi);
double midi_freq(double midi);

// Reads a number with nothing after it.
bool parse_number(const std::string &text, double &out);

// Fills a voice from "key=value" words, starting at words[first]. A frequency may be a note name.
// `base` is the pitch a voice takes when it names none (instruments of the music); `ratio=`
// multiplies it. On a bad word returns false with "where: reason" in err.
bool parse_voice(const std::vector<std::string> &words, size_t first, double base, voice &v,
                 const std::string &where, std::string &err);

// A sound effect of the archive: its item number and how to make it.
struct sound_recipe {
    int number = -1;
    patch p;
};

// Reads one recipe file:
//   sound N             item number in the sounds pod (required)
//   peak DB             highest sample in dBFS (default -6)
//   length S            total length in seconds (default: until the last voice has faded)
//   loop START LENGTH   make the sound repeat seamlessly from START
//   fade IN OUT         click-free fades in seconds
//   voice key=value...  one layer (see parse_voice)
// False with "path:line: reason" in err on any damage.
bool read_sound_recipe(const std::string &path, sound_recipe &out, std::string &err);
