// exit_now.cpp -- a program that ends at once: the cost of starting any
// process under this Wine, and its memory floor.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return 0;
}
