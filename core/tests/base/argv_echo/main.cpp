// Test helper: waits a moment, then writes its arguments (after the first,
// which names the output file) to that file, each followed by a NUL byte.
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 3;
    for (int i = 2; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\0', out);
    }
    std::fclose(out);
    return 0;
}
