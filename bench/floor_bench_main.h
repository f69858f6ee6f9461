// The one main of the floor benchmarks: decode every file named on the
// command line in one process, nothing written, and say how many.
#pragma once

#include <cstdio>

// decode: 1 when the file decoded; adds to *checksum so that the decode is
// not thrown away.
inline int run_floor_bench(const char* bench_name, int argc, char** argv, int (*decode)(std::FILE* file, unsigned long* checksum)) {
    int failed = 0;
    unsigned long checksum = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (!file || !decode(file, &checksum)) {
            std::fprintf(stderr, "%s: cannot decode %s\n", bench_name, argv[i]);
            failed = 1;
        }
        if (file) std::fclose(file);
    }
    std::printf("%d files, checksum %lu\n", argc - 1, checksum);
    return failed;
}
