// The window routes as the dialog host reads them: handles stand in for
// windows, since the table only compares them.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include "sysops/status.h"
#include "sysops/window_routes.h"

namespace {

template <int N>
LRESULT Handler(HWND, UINT, WPARAM, LPARAM) {
    return N;
}

const HWND ERROR_PAGE = reinterpret_cast<HWND>(0x1010);
const HWND CHOOSER = reinterpret_cast<HWND>(0x2020);
const HWND OTHER = reinterpret_cast<HWND>(0x3030);

int Rows() {
    int rows = 0;
    for (const WindowRoute& route : windowRoutes) rows += route.handler != nullptr;
    return rows;
}

class WindowRoutesTest : public testing::Test {
protected:
    void SetUp() override { memset(windowRoutes, 0, sizeof windowRoutes); }
    void TearDown() override { memset(windowRoutes, 0, sizeof windowRoutes); }
};

// A registered handler takes the first window in no row, the one being
// made, and from then on that window only; a window in no row reaches no
// handler while no row waits.
TEST_F(WindowRoutesTest, AWaitingRowTakesTheWindowBeingMade) {
    EXPECT_EQ(nullptr, WindowHandlerOf(OTHER));
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<1>));
    EXPECT_EQ(&Handler<1>, WindowHandlerOf(ERROR_PAGE)) << "the window being made";
    EXPECT_EQ(nullptr, WindowHandlerOf(OTHER)) << "the row has its window";

    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<2>));
    EXPECT_EQ(&Handler<1>, WindowHandlerOf(ERROR_PAGE)) << "a routed window keeps its handler";
    EXPECT_EQ(&Handler<2>, WindowHandlerOf(CHOOSER));
    EXPECT_EQ(&Handler<2>, WindowHandlerOf(CHOOSER));
    EXPECT_EQ(nullptr, WindowHandlerOf(OTHER));

    UnrouteWindow(Handler<2>);
    EXPECT_EQ(nullptr, WindowHandlerOf(CHOOSER));
    EXPECT_EQ(&Handler<1>, WindowHandlerOf(ERROR_PAGE));
    UnrouteWindow(Handler<2>);  // a second time: nothing to remove
    EXPECT_EQ(1, Rows());
}

// A handler takes one window at a time: registered again, its row waits
// for the next window, and the earlier one reaches no handler.
TEST_F(WindowRoutesTest, AHandlerRegisteredAgainWaitsForItsNextWindow) {
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<1>));
    ASSERT_EQ(&Handler<1>, WindowHandlerOf(CHOOSER));
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<1>));
    EXPECT_EQ(&Handler<1>, WindowHandlerOf(OTHER));
    EXPECT_EQ(nullptr, WindowHandlerOf(CHOOSER));
    EXPECT_EQ(1, Rows());
}

// Once every row is taken a new handler is refused and the table stays as
// it was; one that has a row may still register again, and a freed row
// takes the new handler.
TEST_F(WindowRoutesTest, AFullTableRefusesANewHandlerOnly) {
    static_assert(WINDOW_ROUTE_COUNT == 4);
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<1>));
    ASSERT_EQ(&Handler<1>, WindowHandlerOf(reinterpret_cast<HWND>(0x11)));
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<2>));
    ASSERT_EQ(&Handler<2>, WindowHandlerOf(reinterpret_cast<HWND>(0x12)));
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<3>));
    ASSERT_EQ(&Handler<3>, WindowHandlerOf(reinterpret_cast<HWND>(0x13)));
    ASSERT_EQ(STATUS_SUCCESS, RouteWindow(Handler<4>));
    ASSERT_EQ(&Handler<4>, WindowHandlerOf(reinterpret_cast<HWND>(0x14)));

    EXPECT_EQ(FailureStatus(), RouteWindow(Handler<5>));
    EXPECT_EQ(0, errorRecord.code);
    EXPECT_STREQ("Too many windows are open", errorRecord.text);
    EXPECT_EQ(nullptr, WindowHandlerOf(OTHER));
    EXPECT_EQ(4, Rows());

    EXPECT_EQ(STATUS_SUCCESS, RouteWindow(Handler<3>));
    EXPECT_EQ(&Handler<3>, WindowHandlerOf(CHOOSER));
    UnrouteWindow(Handler<2>);
    EXPECT_EQ(STATUS_SUCCESS, RouteWindow(Handler<5>));
    EXPECT_EQ(&Handler<5>, WindowHandlerOf(OTHER));
}

}  // namespace
