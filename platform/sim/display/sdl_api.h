// SDL2 as the on-screen window uses it, loaded from its shared library the first time a
// window is asked for: a program that shows no window (a batch run, a test, the tools)
// loads nothing of SDL2 or of what SDL2 pulls in.
#pragma once

#include <SDL.h>

#include <string>

namespace sim::display {

// The SDL2 calls of the window, from libSDL2-2.0.so.0.
struct SdlApi {
    decltype(&::SDL_CreateRenderer) SDL_CreateRenderer;
    decltype(&::SDL_CreateTexture) SDL_CreateTexture;
    decltype(&::SDL_CreateWindow) SDL_CreateWindow;
    decltype(&::SDL_DestroyRenderer) SDL_DestroyRenderer;
    decltype(&::SDL_DestroyTexture) SDL_DestroyTexture;
    decltype(&::SDL_DestroyWindow) SDL_DestroyWindow;
    decltype(&::SDL_GetDesktopDisplayMode) SDL_GetDesktopDisplayMode;
    decltype(&::SDL_GetDisplayUsableBounds) SDL_GetDisplayUsableBounds;
    decltype(&::SDL_GetError) SDL_GetError;
    decltype(&::SDL_GetModState) SDL_GetModState;
    decltype(&::SDL_GetWindowSize) SDL_GetWindowSize;
    decltype(&::SDL_HideWindow) SDL_HideWindow;
    decltype(&::SDL_InitSubSystem) SDL_InitSubSystem;
    decltype(&::SDL_PollEvent) SDL_PollEvent;
    decltype(&::SDL_PumpEvents) SDL_PumpEvents;
    decltype(&::SDL_RenderClear) SDL_RenderClear;
    decltype(&::SDL_RenderCopy) SDL_RenderCopy;
    decltype(&::SDL_RenderFillRect) SDL_RenderFillRect;
    decltype(&::SDL_RenderPresent) SDL_RenderPresent;
    decltype(&::SDL_SetHint) SDL_SetHint;
    decltype(&::SDL_SetRenderDrawColor) SDL_SetRenderDrawColor;
    decltype(&::SDL_StartTextInput) SDL_StartTextInput;
    decltype(&::SDL_UpdateTexture) SDL_UpdateTexture;
    decltype(&::SDL_WaitEventTimeout) SDL_WaitEventTimeout;
};

// Loads the library once; nullptr, with the reason in why, when it cannot be loaded or
// lacks a call.
const SdlApi* LoadSdl(std::string& why);

// The loaded calls; only after LoadSdl has succeeded.
const SdlApi& SdlCalls();

} // namespace sim::display
