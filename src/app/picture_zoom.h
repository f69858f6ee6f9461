// How the picture window shows its picture: the scale, the picture's size
// as drawn and where the client sits on it. Portable arithmetic; the window
// keeps one and draws what it says.
#pragma once

struct PictureZoom {
    int picture_width;   // the picture's own size, upright; 0 without one
    int picture_height;
    int client_width;
    int client_height;
    // The scale follows the client: the whole picture, never enlarged.
    // Kept from picture to picture, as is a scale the user chose.
    int fitted;
    double scale;        // drawn pixels per picture pixel
    int shown_width;     // the picture as drawn
    int shown_height;
    // The client's top-left on the drawn picture; negative on a side where
    // the picture is smaller than the client (it is centred there).
    int origin_x;
    int origin_y;
};

inline constexpr double kSmallestZoom = 1.0 / 32;
inline constexpr double kLargestZoom = 16.0;

// The whole picture in the client, its proportions kept, never enlarged:
// the size the loader fits it to for a box of the longer side.
struct FittedSize {
    int width;
    int height;
};
FittedSize fitted_size(int picture_width, int picture_height, int client_width, int client_height);

// A fitted zoom for nothing yet.
PictureZoom zoom_new();
// A new picture: the fit, or the scale the user chose, centred.
void zoom_set_picture(PictureZoom* zoom, int width, int height);
// The client changed size: a fitted picture is fitted again, a zoomed one
// keeps the point at the client's centre where it can.
void zoom_set_client(PictureZoom* zoom, int width, int height);
void zoom_fit(PictureZoom* zoom);
// The scale (within the smallest and largest zoom), keeping the picture's
// point under the client point anchor where it stays.
void zoom_to_scale(PictureZoom* zoom, double scale, int anchor_x, int anchor_y);
// One step of the zoom ladder in (steps > 0) or out, around anchor.
void zoom_step(PictureZoom* zoom, int steps, int anchor_x, int anchor_y);
// The fit and 1:1 by turns: a fitted picture goes to 1:1, any other to the fit.
void zoom_toggle_actual_size(PictureZoom* zoom);
// Moves the client over the picture by dx, dy drawn pixels, within it.
void pan_by(PictureZoom* zoom, int dx, int dy);
void pan_to(PictureZoom* zoom, int x, int y);
// The scale in per cent, rounded.
int zoom_percent(const PictureZoom& zoom);
// The whole picture shows across (or down) the client.
int fits_across(const PictureZoom& zoom);
int fits_down(const PictureZoom& zoom);
