// Helpers for the pod and string table tests: a byte builder and a captured log.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"

// Builds little-endian test streams by hand, independent of the writer under test.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes &id(const char *s) { return raw(s, 4); }
    Bytes &i32(int32_t v)
    {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes &i16(int v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes &raw(const void *p, size_t n)
    {
        const uint8_t *s = (const uint8_t *)p;
        b.insert(b.end(), s, s + n);
        return *this;
    }
    Bytes &zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes &text(const char *s, size_t field)
    {
        std::vector<uint8_t> f(field, 0);
        memcpy(f.data(), s, strlen(s) < field ? strlen(s) : field);
        return raw(f.data(), field);
    }
    Bytes &add(const Bytes &o) { return raw(o.b.data(), o.b.size()); }
    // A CPOD chunk as the writer makes it.
    Bytes &pod_header(const char *name, int count, int version = 1)
    {
        return id("CPOD").i32(68).i32(version).text(name, 32).i32(count).zeros(28);
    }
    size_t size() const { return b.size(); }
};

// Sends the log to a temporary file for the life of the object.
class LogCapture {
public:
    LogCapture()
    {
        saved_ = ruko_debug_file;
        file_ = tmpfile();
        ruko_debug_file = file_;
    }
    ~LogCapture()
    {
        ruko_debug_file = saved_;
        if (file_) fclose(file_);
    }
    std::string text() const
    {
        std::string s;
        long end = ftell(file_);
        rewind(file_);
        s.resize((size_t)end);
        size_t got = fread(s.data(), 1, (size_t)end, file_);
        s.resize(got);
        fseek(file_, 0, SEEK_END);
        return s;
    }
    int count(const std::string &needle) const
    {
        std::string s = text();
        int n = 0;
        for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) n++;
        return n;
    }

private:
    FILE *saved_;
    FILE *file_;
};
