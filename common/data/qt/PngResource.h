#pragma once

class QImage;

// Loads the PNG image with a numeric resource id (":/png/<id>.png") into
// image. False for a null image or a missing resource; true once the
// resource was found, also when its data does not decode (the image then
// stays empty).
bool LoadPngResource(QImage* image, int id);
