// The mouse button words, read case-insensitively; the empty word is the left button.
//
// X(role, spelling): two spellings each for the primary and the secondary button, which
// follow the user's button-swap setting.
#pragma once

#define WISP_MOUSE_BUTTON_WORDS(X) \
    X(button_left,      "left") \
    X(button_right,     "right") \
    X(button_middle,    "middle") \
    X(button_primary,   "main") \
    X(button_primary,   "primary") \
    X(button_secondary, "menu") \
    X(button_secondary, "secondary")
