/* Careful text parsing shared by the sample driver plug-ins: every address and type
 * text comes from a project and may be anything; a text that does not parse makes
 * the driver refuse the data point. */
#ifndef SAMPLE_PARSE_H
#define SAMPLE_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include "tarvik_driver.h"

/* Skips blanks and tabs. */
static inline const char* sp_skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

/* Reads a decimal number of 1 to 9 digits at *pp, at most `max`; advances *pp. */
static inline int sp_number(const char** pp, uint32_t max, uint32_t* value) {
    const char* p = *pp;
    uint32_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 9) {
            return 0;
        }
        v = v * 10u + (uint32_t)(*p - '0');
        ++p;
    }
    if (digits == 0 || v > max) {
        return 0;
    }
    *value = v;
    *pp = p;
    return 1;
}

static inline char sp_upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

/* True when `text` equals `word` ignoring case, with trailing blanks allowed. */
static inline int sp_keyword(const char* text, const char* word, const char** rest) {
    const char* p = text;
    while (*word != 0) {
        if (sp_upper(*p) != *word) {
            return 0;
        }
        ++p;
        ++word;
    }
    *rest = p;
    return 1;
}

/* The data types the sample drivers know: name in the type text, type code, bytes. */
typedef struct SampleType {
    const char* name;
    uint32_t code;
    uint32_t bytes;
    uint8_t convert; /* conversion function ID for 16- and 32-bit values of a big-endian device */
} SampleType;

static const SampleType kSampleTypes[] = {
    {"BIT", 4, 1, 0},      {"BYTE", 1, 1, 0},     {"WORD", 16, 2, 'S'}, {"INT", 8, 2, 'S'},
    {"DWORD", 64, 4, 'L'}, {"DINT", 32, 4, 'L'},  {"REAL", 128, 4, 'F'},
};

/* Parses the type text: one of the names above, or STRING<n> with n from 1 to 255; an
 * empty text means WORD. Fills the code, the bytes per element and the conversion ID. */
static inline int sp_type(const char* text, uint32_t* code, uint32_t* bytes, uint8_t* convert) {
    const char* p;
    size_t i;
    if (text == NULL) {
        return 0;
    }
    p = sp_skip_blanks(text);
    if (*p == 0) {
        *code = 16;
        *bytes = 2;
        *convert = 'S';
        return 1;
    }
    if (sp_keyword(p, "STRING", &p)) {
        uint32_t n = 0;
        if (!sp_number(&p, 255, &n) || n == 0 || *sp_skip_blanks(p) != 0) {
            return 0;
        }
        *code = TARVIK_TARGET_TEXT_BASE + n;
        *bytes = n;
        *convert = 0;
        return 1;
    }
    for (i = 0; i < sizeof kSampleTypes / sizeof kSampleTypes[0]; ++i) {
        const char* rest;
        if (sp_keyword(p, kSampleTypes[i].name, &rest) && *sp_skip_blanks(rest) == 0) {
            *code = kSampleTypes[i].code;
            *bytes = kSampleTypes[i].bytes;
            *convert = kSampleTypes[i].convert;
            return 1;
        }
    }
    return 0;
}

/* Writes a text into a caller's buffer of `size` bytes, always terminated. */
static inline void sp_copy_text(char* dst, uint32_t size, const char* src) {
    uint32_t i = 0;
    if (dst == NULL || size == 0) {
        return;
    }
    for (; i + 1 < size && src[i] != 0; ++i) {
        dst[i] = src[i];
    }
    dst[i] = 0;
}

#endif /* SAMPLE_PARSE_H */
