#pragma once
// The turning tube top of the flag maker: frame 0 is the tube-top picture
// with the flag's glyphs painted on it, frame k the same turned by k × 12
// degrees, so 30 frames make one turn.
#include <QImage>

inline constexpr int kTubeTopFrames = 30;

// Frame k of frame0 (same size): every target pixel takes the source pixel
// at the nearest position of the rotation by k × 12 degrees about the
// centres (x right, y down); a target pixel whose source lies outside takes
// the colour of the source's top-left pixel. On screen the picture turns
// counter-clockwise as k grows.
QImage RotatedTubeTop(const QImage &frame0, int k);

// The next frame to show after frame k: up for the clockwise direction
// text "顺时针↻", down for any other, wrapping within the 30 frames.
int NextTubeTopFrame(int k, const QString &directionText);
