// The peer of the start-up benchmark: a bare SDL2 program that opens an 800x600 window, presents
// one frame, says so on standard output and ends.
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* pWindow = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600, 0);
  SDL_Renderer* pRenderer = pWindow != nullptr ? SDL_CreateRenderer(pWindow, -1, 0) : nullptr;
  if (pRenderer == nullptr) return 1;
  SDL_SetRenderDrawColor(pRenderer, 10, 18, 48, 255);
  SDL_RenderClear(pRenderer);
  SDL_RenderPresent(pRenderer);
  printf("first frame BARE\n");
  fflush(stdout);
  SDL_DestroyRenderer(pRenderer);
  SDL_DestroyWindow(pWindow);
  SDL_Quit();
  return 0;
}
