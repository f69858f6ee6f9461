/*
 * Keeps a PictureZoom's derived fields in step with its picture, client and scale. Each entry
 * point updates the inputs it changes, recomputes the shown size through the fit or through
 * apply_scale, and ends with clamp_pan, so the origins stay on the drawn picture or centre it. The
 * fitted flag chooses the recomputation when the picture or client changes: a fit follows resizes,
 * while a chosen scale is kept. Steps come from a fixed ladder, and every size passes through
 * rounding and clamps, so no picture size can overflow an int.
 */
#include "app/picture_zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "pictures/picture_loader.h"

namespace {

// Steps a user can tell apart, 1:1 among them.
constexpr double kZoomLadder[] = {1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3,
                                  1.0 / 2,  2.0 / 3,  1.0,      1.5,      2.0,     3.0,     4.0,     6.0,
                                  8.0,      12.0,     16.0};

// A drawn side stays far inside int, whatever the picture claims.
constexpr double kLargestShownSide = double(1 << 30);

// Rounds to the nearest pixel and keeps a real side at least 1 pixel wide, clamping before the int
// conversion: a 3-pixel side at 1/32 gives floor(0.59) = 0, raised to 1.
int shown_side(int side, double scale) {
    const double shown = std::floor(double(side) * scale + 0.5);
    return int(std::clamp(shown, side > 0 ? 1.0 : 0.0, kLargestShownSide));
}

// A side narrower than the client is centred (client 800, shown 600 gives -100); otherwise the
// origin stays within 0 to shown minus client.
int clamp_origin(int origin, int shown, int client) {
    if (shown <= client) return -((client - shown) / 2);
    return std::clamp(origin, 0, shown - client);
}

void clamp_pan(PictureZoom* zoom) {
    zoom->origin_x = clamp_origin(zoom->origin_x, zoom->shown_width, zoom->client_width);
    zoom->origin_y = clamp_origin(zoom->origin_y, zoom->shown_height, zoom->client_height);
}

// The scale is read back from the fitted size along the longer side, so it agrees with what
// apply_fit draws; it is 1.0 without a picture.
double fit_scale(const PictureZoom& zoom) {
    if (zoom.picture_width <= 0 || zoom.picture_height <= 0) return 1.0;
    const FittedSize fitted =
        fitted_size(zoom.picture_width, zoom.picture_height, zoom.client_width, zoom.client_height);
    return zoom.picture_width >= zoom.picture_height ? double(fitted.width) / zoom.picture_width
                                                     : double(fitted.height) / zoom.picture_height;
}

void apply_fit(PictureZoom* zoom) {
    const FittedSize fitted =
        fitted_size(zoom->picture_width, zoom->picture_height, zoom->client_width, zoom->client_height);
    zoom->fitted = 1;
    zoom->scale = fit_scale(*zoom);
    zoom->shown_width = fitted.width;
    zoom->shown_height = fitted.height;
    zoom->origin_x = zoom->origin_y = 0;
    clamp_pan(zoom);
}

// Leaves the origin alone; each caller sets and clamps it afterwards.
void apply_scale(PictureZoom* zoom, double scale) {
    zoom->fitted = 0;
    zoom->scale = scale;
    zoom->shown_width = shown_side(zoom->picture_width, scale);
    zoom->shown_height = shown_side(zoom->picture_height, scale);
}

}  // namespace

FittedSize fitted_size(int picture_width, int picture_height, int client_width, int client_height) {
    if (picture_width <= 0 || picture_height <= 0) return {0, 0};
    // A zero client counts as 1 pixel.
    client_width = std::max(client_width, 1);
    client_height = std::max(client_height, 1);
    const double scale = std::min({1.0, double(client_width) / picture_width, double(client_height) / picture_height});
    // The longer side at that scale is the loader's box; it derives the
    // other side itself, never beyond the client.
    const int longer = std::max(picture_width, picture_height);
    // Example: 4000x3000 into 800x500 gives scale min(1, 0.2, 0.1667) and a box of floor(666.7) =
    // 666.
    const int box = std::max(1, int(std::floor(double(longer) * scale)));
    const ThumbnailSize size = fit_into_box(picture_width, picture_height, box, box);
    return {size.width, size.height};
}

PictureZoom zoom_new() {
    PictureZoom zoom{};
    zoom.fitted = 1;
    zoom.scale = 1.0;
    return zoom;
}

void zoom_set_picture(PictureZoom* zoom, int width, int height) {
    zoom->picture_width = std::max(width, 0);
    zoom->picture_height = std::max(height, 0);
    if (zoom->fitted) {
        apply_fit(zoom);
        return;
    }
    apply_scale(zoom, zoom->scale);
    // A picture larger than the client starts at its top-left corner.
    zoom->origin_x = zoom->origin_y = 0;
    clamp_pan(zoom);
}

void zoom_set_client(PictureZoom* zoom, int width, int height) {
    // Computed from the old client size, before it is replaced: origin 100 with old width 400 is
    // centre 300, and a new width of 200 then puts the origin at 200.
    const int centre_x = zoom->origin_x + zoom->client_width / 2;
    const int centre_y = zoom->origin_y + zoom->client_height / 2;
    zoom->client_width = std::max(width, 0);
    zoom->client_height = std::max(height, 0);
    if (zoom->fitted) {
        apply_fit(zoom);
        return;
    }
    zoom->origin_x = centre_x - zoom->client_width / 2;
    zoom->origin_y = centre_y - zoom->client_height / 2;
    clamp_pan(zoom);
}

void zoom_fit(PictureZoom* zoom) { apply_fit(zoom); }

void zoom_to_scale(PictureZoom* zoom, double scale, int anchor_x, int anchor_y) {
    // A fit below 1/32 lowers the floor to itself, so the fitted view stays reachable.
    const double smallest = std::min(kSmallestZoom, fit_scale(*zoom));
    scale = std::clamp(scale, smallest, kLargestZoom);
    if (zoom->picture_width <= 0 || zoom->picture_height <= 0) {
        apply_scale(zoom, scale);
        return;
    }
    // The picture's point under the anchor, in picture pixels.
    const double x = (double(zoom->origin_x) + anchor_x) / (double(zoom->shown_width) / zoom->picture_width);
    const double y = (double(zoom->origin_y) + anchor_y) / (double(zoom->shown_height) / zoom->picture_height);
    apply_scale(zoom, scale);
    const double shown_x = x * double(zoom->shown_width) / zoom->picture_width;
    const double shown_y = y * double(zoom->shown_height) / zoom->picture_height;
    // Clamped as a double, so a large scale cannot overflow the int.
    zoom->origin_x = int(std::clamp(std::floor(shown_x - anchor_x + 0.5), -kLargestShownSide, kLargestShownSide));
    zoom->origin_y = int(std::clamp(std::floor(shown_y - anchor_y + 0.5), -kLargestShownSide, kLargestShownSide));
    clamp_pan(zoom);
}

void zoom_step(PictureZoom* zoom, int steps, int anchor_x, int anchor_y) {
    double scale = zoom->scale;
    // A small tolerance: a scale a step made is that step, not beside it.
    constexpr double tolerance = 1.0 + 1e-6;
    // Example: from a fit of 0.37, one step in gives 1/2 and one step out gives 1/3; past 16 the
    // largest zoom stays.
    for (; steps > 0; --steps) {
        const double* next = std::find_if(std::begin(kZoomLadder), std::end(kZoomLadder),
                                          [scale](double step) { return step > scale * tolerance; });
        scale = next == std::end(kZoomLadder) ? kLargestZoom : *next;
    }
    for (; steps < 0; ++steps) {
        const auto below = std::find_if(std::rbegin(kZoomLadder), std::rend(kZoomLadder),
                                        [scale](double step) { return step * tolerance < scale; });
        // A scale already below 1/32, as a small fit can be, is kept rather than raised.
        scale = below == std::rend(kZoomLadder) ? std::min(kSmallestZoom, scale) : *below;
    }
    zoom_to_scale(zoom, scale, anchor_x, anchor_y);
}

void zoom_toggle_actual_size(PictureZoom* zoom) {
    if (!zoom->fitted) {
        apply_fit(zoom);
        return;
    }
    zoom_to_scale(zoom, 1.0, zoom->client_width / 2, zoom->client_height / 2);
}

void pan_by(PictureZoom* zoom, int dx, int dy) {
    // Summed in 64 bits, so a huge delta cannot overflow before pan_to clamps it to the picture.
    pan_to(zoom, int(std::clamp<std::int64_t>(std::int64_t(zoom->origin_x) + dx, INT32_MIN, INT32_MAX)),
           int(std::clamp<std::int64_t>(std::int64_t(zoom->origin_y) + dy, INT32_MIN, INT32_MAX)));
}

void pan_to(PictureZoom* zoom, int x, int y) {
    zoom->origin_x = x;
    zoom->origin_y = y;
    clamp_pan(zoom);
}

int zoom_percent(const PictureZoom& zoom) {
    if (zoom.picture_width <= 0) return int(std::floor(zoom.scale * 100 + 0.5));
    // Takes the larger ratio, since rounding and the 1-pixel floor can part the two: 1000x10 at
    // 1/32 draws 31x1, giving ratios of 3.1 % and 10 %, so the result is 10.
    const double larger = std::max(double(zoom.shown_width) / zoom.picture_width,
                                   double(zoom.shown_height) / std::max(zoom.picture_height, 1));
    return int(std::floor(larger * 100 + 0.5));
}

int fits_across(const PictureZoom& zoom) { return zoom.shown_width <= zoom.client_width; }
int fits_down(const PictureZoom& zoom) { return zoom.shown_height <= zoom.client_height; }
