// window_routes.cpp -- the rows that openers register, and the look-up by
// which the dialog host finds a window's handler
#include "sysops/window_routes.h"

WindowRoute windowRoutes[WINDOW_ROUTE_COUNT];

// Registers the handler for the window that its opener is about to make. A
// handler takes one window at a time: a row it has already waits for the
// new window, and the earlier one then gets the default handling. A new
// handler takes a free row, and is refused when every row is taken.
Status RouteWindow(WindowHandler handler) {
    WindowRoute* free = nullptr;
    for (WindowRoute& route : windowRoutes) {
        if (route.handler == handler) {
            route.window = nullptr;
            return STATUS_SUCCESS;
        }
        if (!route.handler && !free) free = &route;
    }
    if (!free) return RecordErrorText(0, "Too many windows are open");
    free->handler = handler;
    free->window = nullptr;
    return STATUS_SUCCESS;
}

// Frees the handler's row: after its window's last message, or when the
// opener could not make the window.
void UnrouteWindow(WindowHandler handler) {
    for (WindowRoute& route : windowRoutes) {
        if (route.handler != handler) continue;
        route.handler = nullptr;
        route.window = nullptr;
    }
}

// The handler of the window's row. A window in no row is the one being made
// when a row still waits for its window: that row takes it.
WindowHandler WindowHandlerOf(HWND window) {
    WindowRoute* waiting = nullptr;
    for (WindowRoute& route : windowRoutes) {
        if (!route.handler) continue;
        if (route.window == window) return route.handler;
        if (!route.window) waiting = &route;
    }
    if (!waiting) return nullptr;
    waiting->window = window;
    return waiting->handler;
}
