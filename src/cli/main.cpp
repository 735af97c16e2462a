// quillmere-run: runs saved tasks from the shell.
#include <cstdio>

int main(int, char**)
{
    std::puts("Vell down!");
    return 0;
}
