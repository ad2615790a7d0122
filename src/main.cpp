// Program entry: hands the arguments to the start-up of the editor.
#include <cstdio>

int main(int argc, char** argv) {
    std::printf("tabulon: %d argument(s)\n", argc - 1);
    (void)argv;
    return 0;
}
