// The window back-end's controller: the key and game controller layout. Rests on
// SDL's scancodes and controller buttons and on the console's button bits (pspctrl.h).
#include "window_input.h"

#include "pspctrl.h"

namespace console::window {

uint32_t KeyButton(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_UP: return PSP_CTRL_UP;
        case SDL_SCANCODE_DOWN: return PSP_CTRL_DOWN;
        case SDL_SCANCODE_LEFT: return PSP_CTRL_LEFT;
        case SDL_SCANCODE_RIGHT: return PSP_CTRL_RIGHT;
        case SDL_SCANCODE_Z: return PSP_CTRL_CROSS;
        case SDL_SCANCODE_X: return PSP_CTRL_CIRCLE;
        case SDL_SCANCODE_A: return PSP_CTRL_SQUARE;
        case SDL_SCANCODE_S: return PSP_CTRL_TRIANGLE;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return PSP_CTRL_START;
        case SDL_SCANCODE_BACKSPACE: return PSP_CTRL_SELECT;
        case SDL_SCANCODE_Q: return PSP_CTRL_LTRIGGER;
        case SDL_SCANCODE_W: return PSP_CTRL_RTRIGGER;
        default: return 0;
    }
}

uint32_t PadButton(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PSP_CTRL_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PSP_CTRL_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PSP_CTRL_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PSP_CTRL_RIGHT;
        case SDL_CONTROLLER_BUTTON_A: return PSP_CTRL_CROSS;
        case SDL_CONTROLLER_BUTTON_B: return PSP_CTRL_CIRCLE;
        case SDL_CONTROLLER_BUTTON_X: return PSP_CTRL_SQUARE;
        case SDL_CONTROLLER_BUTTON_Y: return PSP_CTRL_TRIANGLE;
        case SDL_CONTROLLER_BUTTON_START: return PSP_CTRL_START;
        case SDL_CONTROLLER_BUTTON_BACK: return PSP_CTRL_SELECT;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PSP_CTRL_LTRIGGER;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PSP_CTRL_RTRIGGER;
        default: return 0;
    }
}

}  // namespace console::window
