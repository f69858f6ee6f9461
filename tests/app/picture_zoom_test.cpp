/*
 * Exercises the picture zoom model through its free functions and reads results straight from the
 * PictureZoom fields. shown_width and shown_height are the picture's size on screen, and origin_x
 * and origin_y are the client's top-left within that shown picture. fitted says whether the
 * picture follows the client. A picture smaller than the client is centred with a negative origin
 * of half the difference: 200 wide in 1000 gives (200 - 1000) / 2 = -400. Each test builds its
 * zoom with zoom_for, then drives steps, toggles, anchored zooms and pans, and checks the clamps
 * after each.
 */
#include "app/picture_zoom.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The client is set before the picture so the first layout already has a known client size to fit.
PictureZoom zoom_for(int picture_width, int picture_height, int client_width, int client_height) {
    PictureZoom zoom = zoom_new();
    zoom_set_client(&zoom, client_width, client_height);
    zoom_set_picture(&zoom, picture_width, picture_height);
    return zoom;
}

// The smaller of the two ratios wins. For 4000x3000 in 1000x1000, 0.25 across beats 0.33 down,
// giving 1000x750 and origin_y (750 - 1000) / 2 = -125. The banner's 0.005 scale would round to no
// row, yet one is kept, and (1 - 500) / 2 = -249.5 comes out -249.
TEST(PictureZoom, LargePicturesAreFittedAndSmallOnesShownAtOneToOneCentred) {
    struct Case {
        int picture_width, picture_height, client_width, client_height;
        int shown_width, shown_height, origin_x, origin_y;
    };
    const Case cases[] = {
        {4000, 3000, 1280, 1000, 1280, 960, 0, -20},                     // by width
        {4000, 3000, 1000, 1000, 1000, 750, 0, -125},                     // by width, centred down
        {3000, 4000, 1000, 1000, 750, 1000, -125, 0},                     // upright photo
        {200, 100, 1000, 800, 200, 100, -400, -350},                      // small: 1:1, centred
        {1000, 1000, 1000, 1000, 1000, 1000, 0, 0},                       // exactly the client
        {100000, 1, 500, 500, 500, 1, 0, -249},                           // a thin banner keeps a row
        {5120, 2880, 1280, 1000, 1280, 720, 0, -140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture_width << "x" << c.picture_height << " in " << c.client_width
                                        << "x" << c.client_height);
        const PictureZoom zoom = zoom_for(c.picture_width, c.picture_height, c.client_width, c.client_height);
        EXPECT_TRUE(zoom.fitted);
        EXPECT_EQ(zoom.shown_width, c.shown_width);
        EXPECT_EQ(zoom.shown_height, c.shown_height);
        EXPECT_EQ(zoom.origin_x, c.origin_x);
        EXPECT_EQ(zoom.origin_y, c.origin_y);
        EXPECT_TRUE(fits_across(zoom) && fits_down(zoom));
    }
    // The fitted size is the loader's for a box of the longer side.
    const FittedSize size = fitted_size(4000, 3000, 1400, 1000);
    // The width is 4000 × 1000 / 3000 ≈ 1333.3, truncated to 1333. The height is 999, not the
    // box's 1000, so it too is scaled and truncated.
    EXPECT_EQ(size.width, 1333);
    EXPECT_EQ(size.height, 999);
    // A zero picture side yields zero rather than a division by zero.
    EXPECT_EQ(fitted_size(0, 10, 100, 100).width, 0);
}

TEST(PictureZoom, StepsClimbTheLadderAndTheToggleGoesBetweenFitAndOneToOne) {
    PictureZoom zoom = zoom_for(4000, 3000, 1000, 750);
    EXPECT_EQ(zoom_percent(zoom), 25);
    // Any step leaves the fitted state. Here the ladder goes 25 to 33, two more steps reach 67,
    // and four back land on 17, so it holds at least 17, 25, 33, 50 and 67.
    zoom_step(&zoom, 1, 500, 375);
    EXPECT_FALSE(zoom.fitted);
    EXPECT_EQ(zoom_percent(zoom), 33);
    zoom_step(&zoom, 2, 500, 375);
    EXPECT_EQ(zoom_percent(zoom), 67);
    zoom_step(&zoom, -4, 500, 375);
    EXPECT_EQ(zoom_percent(zoom), 17);
    // Held at the ends.
    zoom_step(&zoom, 100, 0, 0);
    EXPECT_EQ(zoom_percent(zoom), 1600);
    // At the 1600 per cent ceiling, 4000 × 16 = 64000.
    EXPECT_EQ(zoom.shown_width, 64000);
    zoom_step(&zoom, -100, 0, 0);
    EXPECT_DOUBLE_EQ(zoom.scale, kSmallestZoom);
    // The toggle: fit to 1:1 at the centre, and back.
    zoom_fit(&zoom);
    zoom_toggle_actual_size(&zoom);
    EXPECT_EQ(zoom_percent(zoom), 100);
    // 1:1 centres on the picture's middle: half the picture (2000, 1500) less half the client
    // (500, 375).
    EXPECT_EQ(zoom.origin_x, 2000 - 500);
    EXPECT_EQ(zoom.origin_y, 1500 - 375);
    zoom_toggle_actual_size(&zoom);
    EXPECT_TRUE(zoom.fitted);
    EXPECT_EQ(zoom.shown_width, 1000);
    // The choice stays with the next picture: 1:1 from its top-left.
    zoom_toggle_actual_size(&zoom);
    zoom_set_picture(&zoom, 3000, 2000);
    EXPECT_FALSE(zoom.fitted);
    EXPECT_EQ(zoom.shown_width, 3000);
    EXPECT_EQ(zoom.origin_x, 0);
    EXPECT_EQ(zoom.origin_y, 0);
    // And a fit stays a fit.
    zoom_fit(&zoom);
    zoom_set_picture(&zoom, 2000, 4000);
    EXPECT_TRUE(zoom.fitted);
    EXPECT_EQ(zoom.shown_height, 750);
}

TEST(PictureZoom, WheelZoomKeepsThePointUnderThePointer) {
    PictureZoom zoom = zoom_for(4000, 3000, 1000, 750);
    // The pointer at (200, 100) is over picture pixel (800, 400) at 25 %.
    zoom_step(&zoom, 1, 200, 100);
    // The scale is read back from shown_width because a step lands on a ladder value, and the
    // two-pixel slack covers origins rounded to whole pixels.
    const double scale = double(zoom.shown_width) / 4000;
    EXPECT_NEAR((zoom.origin_x + 200) / scale, 800, 2);
    EXPECT_NEAR((zoom.origin_y + 100) / scale, 400, 2);
    zoom_to_scale(&zoom, 2.0, 900, 700);
    // The picture point under the pointer is (origin + pointer) / scale, and it must be the same
    // before and after going from 2 to 4.
    const double x = (zoom.origin_x + 900) / 2.0, y = (zoom.origin_y + 700) / 2.0;
    zoom_to_scale(&zoom, 4.0, 900, 700);
    EXPECT_NEAR((zoom.origin_x + 900) / 4.0, x, 1);
    EXPECT_NEAR((zoom.origin_y + 700) / 4.0, y, 1);
    // Near an edge the picture stays against it rather than leave a gap.
    zoom_fit(&zoom);
    zoom_to_scale(&zoom, 1.0, 0, 0);
    EXPECT_EQ(zoom.origin_x, 0);
    EXPECT_EQ(zoom.origin_y, 0);
}

TEST(PictureZoom, PanningStaysOnThePicture) {
    PictureZoom zoom = zoom_for(4000, 3000, 1000, 750);
    // At 1:1 the origin ranges over 0..3000 across and 0..2250 down, the picture less the client.
    // pan_by adds to the current origin and clamps, so INT_MAX and INT_MIN deltas land on the
    // ends.
    zoom_to_scale(&zoom, 1.0, 0, 0);
    struct Move {
        int dx, dy, x, y;
    };
    const Move moves[] = {
        {-10, -10, 0, 0},          {100, 50, 100, 50},        {5000, 5000, 3000, 2250},
        {INT_MAX, INT_MAX, 3000, 2250}, {INT_MIN, INT_MIN, 0, 0}, {2999, 1, 2999, 1},
    };
    for (const Move& move : moves) {
        pan_by(&zoom, move.dx, move.dy);
        EXPECT_EQ(zoom.origin_x, move.x) << move.dx;
        EXPECT_EQ(zoom.origin_y, move.y) << move.dy;
    }
    // Across the side the picture fits, it stays centred.
    zoom_to_scale(&zoom, 0.3, 0, 0);
    // At 0.3 the picture is 1200x900, larger than the 1000x750 client both ways, so the y of 9999
    // clamps to 900 - 750 = 150.
    EXPECT_EQ(zoom.shown_height, 900);
    pan_to(&zoom, 50, 9999);
    EXPECT_EQ(zoom.origin_x, 50);
    EXPECT_EQ(zoom.origin_y, 150);
    zoom_to_scale(&zoom, 0.2, 0, 0);
    pan_to(&zoom, 50, 50);
    // At 0.2 the picture is 800x600, smaller both ways, so centring overrides pan_to: (800 - 1000)
    // / 2 = -100 and (600 - 750) / 2 = -75.
    EXPECT_EQ(zoom.origin_x, -100);
    EXPECT_EQ(zoom.origin_y, -75);
    // A smaller client keeps the centre where it was.
    zoom_to_scale(&zoom, 1.0, 500, 375);
    const int centre_x = zoom.origin_x + 500;
    zoom_set_client(&zoom, 500, 400);
    // Halving the client width from 1000 to 500 raises origin_x by 250, so origin plus half the
    // client stays put.
    EXPECT_EQ(zoom.origin_x + 250, centre_x);
}

// Zero client and picture sizes pass through every call with nothing to divide by. Then an INT_MAX
// picture at the largest zoom must still give a positive width.
TEST(PictureZoom, NoPictureIsNoArithmeticFault) {
    PictureZoom zoom = zoom_new();
    zoom_set_client(&zoom, 0, 0);
    zoom_set_picture(&zoom, 0, 0);
    zoom_step(&zoom, 1, 0, 0);
    zoom_toggle_actual_size(&zoom);
    pan_by(&zoom, 10, 10);
    EXPECT_EQ(zoom.shown_width, 0);
    zoom_set_picture(&zoom, INT_MAX, INT_MAX);
    zoom_to_scale(&zoom, kLargestZoom, INT_MAX, INT_MAX);
    EXPECT_GT(zoom.shown_width, 0);
}

}  // namespace
