#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property found by a fuzz target: say which and stop, so that libFuzzer keeps the
// input that caused it as a crash artefact.
#define SFP_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
