/*
 * Fills one process-wide table of SDL2 function pointers by looking each name up in the shared
 * library at run time. LoadSdl opens the library, has Bind resolve the names one after another,
 * and marks the table ready once all are found. Later calls return the same table without loading
 * again. SdlCalls hands out that table unchecked, so LoadSdl must have succeeded first.
 */
#include "sim/display/sdl_api.h"

#include <dlfcn.h>

namespace sim::display {
namespace {

// Static storage, so the pointers are null until Bind fills them.
SdlApi s_api;
bool s_loaded = false;

// F is deduced from the table's field, so the cast gives the pointer the type SDL's header
// declares. The name is a separate string and must match the field by hand.
template <typename F>
bool Bind(void* library, const char* name, F& f, std::string& why) {
    f = reinterpret_cast<F>(dlsym(library, name));
    if (f == nullptr)
        why = std::string("the SDL2 library has no ") + name;
    return f != nullptr;
}

} // namespace

const SdlApi* LoadSdl(std::string& why) {
    if (s_loaded)
        return &s_api;
    // The library stays loaded for the rest of the process, as SDL's own state does.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    // dlerror must be read before another dl call replaces its text, and it may return null.
    if (library == nullptr) {
        const char* error = dlerror();
        why = std::string("the SDL2 library cannot be loaded: ") + (error ? error : "unknown");
        return nullptr;
    }
    // The chain stops at the first missing name, so why tells which one it was. Fields before it
    // are already filled, but s_loaded stays false and a later LoadSdl tries again from the start.
    const bool ok =
        Bind(library, "SDL_CreateRenderer", s_api.SDL_CreateRenderer, why) &&
        Bind(library, "SDL_CreateTexture", s_api.SDL_CreateTexture, why) &&
        Bind(library, "SDL_CreateWindow", s_api.SDL_CreateWindow, why) &&
        Bind(library, "SDL_DestroyRenderer", s_api.SDL_DestroyRenderer, why) &&
        Bind(library, "SDL_DestroyTexture", s_api.SDL_DestroyTexture, why) &&
        Bind(library, "SDL_DestroyWindow", s_api.SDL_DestroyWindow, why) &&
        Bind(library, "SDL_GetDesktopDisplayMode", s_api.SDL_GetDesktopDisplayMode, why) &&
        Bind(library, "SDL_GetDisplayUsableBounds", s_api.SDL_GetDisplayUsableBounds, why) &&
        Bind(library, "SDL_GetError", s_api.SDL_GetError, why) &&
        Bind(library, "SDL_GetModState", s_api.SDL_GetModState, why) &&
        Bind(library, "SDL_GetWindowSize", s_api.SDL_GetWindowSize, why) &&
        Bind(library, "SDL_HideWindow", s_api.SDL_HideWindow, why) &&
        Bind(library, "SDL_InitSubSystem", s_api.SDL_InitSubSystem, why) &&
        Bind(library, "SDL_PollEvent", s_api.SDL_PollEvent, why) &&
        Bind(library, "SDL_PumpEvents", s_api.SDL_PumpEvents, why) &&
        Bind(library, "SDL_RenderClear", s_api.SDL_RenderClear, why) &&
        Bind(library, "SDL_RenderCopy", s_api.SDL_RenderCopy, why) &&
        Bind(library, "SDL_RenderFillRect", s_api.SDL_RenderFillRect, why) &&
        Bind(library, "SDL_RenderPresent", s_api.SDL_RenderPresent, why) &&
        Bind(library, "SDL_SetHint", s_api.SDL_SetHint, why) &&
        Bind(library, "SDL_SetRenderDrawColor", s_api.SDL_SetRenderDrawColor, why) &&
        Bind(library, "SDL_StartTextInput", s_api.SDL_StartTextInput, why) &&
        Bind(library, "SDL_UpdateTexture", s_api.SDL_UpdateTexture, why) &&
        Bind(library, "SDL_WaitEventTimeout", s_api.SDL_WaitEventTimeout, why);
    if (!ok)
        return nullptr;
    s_loaded = true;
    return &s_api;
}

const SdlApi& SdlCalls() {
    return s_api;
}

} // namespace sim::display
