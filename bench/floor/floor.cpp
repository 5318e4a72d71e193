// The floor of the whole-process benchmark, as a program of its own: reads every
// column of every row of every table of the project database given as its argument
// through SQLite's C API, and prints the sum of what it fetched (so that nothing is
// left unread). What a user's process must at least do to read the project; the
// script bench/whole-process.sh sets the run of `tarvik --console` against it.
#include "../read_every_row.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: bench_floor PROJECT_DATABASE\n", stderr);
        return 2;
    }
    try {
        std::printf("%llu\n", static_cast<unsigned long long>(tarvik::bench::ReadEveryRow(argv[1])));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
