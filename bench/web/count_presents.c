// Loaded into the desktop game by scripts/web-bench (LD_PRELOAD): counts the frames it
// shows (SDL_RenderPresent calls) into the file named by VANTRELL_PRESENT_COUNT, so the
// benchmark can count the desktop's draws over a span as the page counts its own.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static void (*real)(SDL_Renderer*) = NULL;
    static int out = -2;
    static unsigned long shown = 0;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (out == -2) {
        const char* path = getenv("VANTRELL_PRESENT_COUNT");
        out = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    real(renderer);
    ++shown;
    if (out >= 0) {
        char line[32];
        const int length = snprintf(line, sizeof line, "%020lu\n", shown);
        if (pwrite(out, line, (size_t)length, 0) != length) { /* the count is best effort */ }
    }
}
