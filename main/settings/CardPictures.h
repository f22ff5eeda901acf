#pragma once
#include <QImage>
#include <QStringList>

// The cards' signal-path pictures, drawn by the program: a caption-less
// diagram of boxes in a row, an optional box above a summing point in
// front of them, arrows between, white around.
namespace cardpictures {

// width x height picture: an input arrow, a summing point fed by a box
// above it (when feed), then the boxes named by labels, the output named out.
QImage SignalPath(int width, int height, bool feed, const QStringList& labels, const QString& out);

}  // namespace cardpictures
