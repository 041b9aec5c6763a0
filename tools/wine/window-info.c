/* Waits for a top-level window with the given title and prints its client
 * size, e.g. "client 322x257". Run under Wine by the package check, which
 * sees the installed program's main window through it.
 * Usage: window-info.exe TITLE [SECONDS]   Exit status 1 if none came up. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fputs("usage: window-info TITLE [SECONDS]\n", stderr);
        return 2;
    }
    const int seconds = argc > 2 ? _wtoi(argv[2]) : 30;
    for (int waited = 0; waited <= seconds * 10; ++waited) {
        HWND window = FindWindowW(NULL, argv[1]);
        RECT client;
        if (window != NULL && IsWindowVisible(window) && GetClientRect(window, &client)) {
            printf("client %ldx%ld\n", client.right - client.left, client.bottom - client.top);
            return 0;
        }
        Sleep(100);
    }
    fputs("window-info: no such window\n", stderr);
    return 1;
}
