// window_routes.h -- the table through which the dialog host hands the
// messages of a window to the handler that the window's opener registered
#ifndef SYSOPS_WINDOW_ROUTES_H
#define SYSOPS_WINDOW_ROUTES_H

#include <windows.h>

#include "sysops/status.h"

// A window's message handler, shaped like a window procedure.
using WindowHandler = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* The routes: one row per handler that an opener registered, with the one
   window whose messages it takes. The host answers its own windows, the
   main window and the page in its page slot, and looks every other window
   of the program's class up here; a window in no row gets the default
   dialog handling. As the program fills it:

     handler        window          registered by
     -------------  --------------  --------------------------------------
     ErrorPageProc  the error page  ShowErrorPage, before it makes the page
     ChooserProc    the chooser     OpenDirectoryChooser, before it makes
                                    the chooser
     (free)

   An opener registers before it makes its window, which the creation call
   names only when it returns, while the window gets messages from the
   start (the chooser's lists ask for their row heights before that). So a
   row without a window takes the first window in no row that the host is
   asked about, which is the one being made, and the row goes after that
   window's last message (WM_NCDESTROY). Every routed window is a top-level
   window beside the main window, which the Cancel question holds. */
constexpr int WINDOW_ROUTE_COUNT = 4;

struct WindowRoute {
    WindowHandler handler;  // none: a free row
    HWND window;            // none: not made yet
};

extern WindowRoute windowRoutes[WINDOW_ROUTE_COUNT];

Status RouteWindow(WindowHandler handler);
void UnrouteWindow(WindowHandler handler);
WindowHandler WindowHandlerOf(HWND window);

#endif
