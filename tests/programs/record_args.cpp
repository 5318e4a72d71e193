// A stand-in for a program of the suite that the tests start: it records its
// working folder and its arguments, one a line, in the file named like the
// program itself plus ".args" (written whole, then renamed into place).
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string target = std::string(argv[0]) + ".args";
    const std::string temporary = target + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        return 1;
    }
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        cwd[0] = '\0';
    }
    std::fprintf(f, "cwd:%s\n", cwd);
    for (int i = 1; i < argc; ++i) {
        std::fprintf(f, "%s\n", argv[i]);
    }
    std::fclose(f);
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 1;
}
