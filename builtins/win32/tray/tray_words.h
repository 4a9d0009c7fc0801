// Words inside the tray's string arguments: the reserved icon names (compared without regard to case).
#pragma once

// X(role, spelling)
#define WISP_TRAY_ICON_WORDS(X)          \
    X(tray_icon_blank, "blank")          \
    X(tray_icon_info, "info")            \
    X(tray_icon_question, "question")    \
    X(tray_icon_error, "error")          \
    X(tray_icon_warning, "warning")
