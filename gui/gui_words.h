// Words inside the gui built-ins' string arguments and results.
#pragma once

// The answer of a window-message callback that hands the message on to normal processing
// (compared without regard to case).
#define WISP_GUI_MESSAGE_CONTINUE "Continue"
