// Shared helpers of the core tests: scratch folders, capturing the log, reading files whole.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

// A fresh folder under the build tree, removed with everything in it afterwards.
std::string make_scratch_folder(const char *tag);
void remove_folder(const std::string &path);
std::string read_whole_file(const std::string &path);
void write_whole_file(const std::string &path, const std::string &bytes);

// Sends the log into a temporary stream while alive; text() returns what was logged.
class log_capture {
public:
    log_capture();
    ~log_capture();
    std::string text();

private:
    FILE *saved_file;
    int saved_indentation;
    FILE *stream;
};

// Sets or unsets an environment variable for the lifetime of the object.
class env_override {
public:
    env_override(const char *name, const char *value);
    ~env_override();

private:
    std::string name;
    std::string old;
    bool had;
};
