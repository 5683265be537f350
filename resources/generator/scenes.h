// The scenes the picture generator paints, each from its own fixed seed.
#pragma once

#include <QImage>

QImage MakePoolFloor();      // foot.bmp and images/foot.bmp, 500 x 220: tiles, gravel, footprints
QImage MakeSandyShallows();  // images/foot.jpg, 800 x 600
QImage MakeMosaic();         // images/mosaic.bmp, 640 x 480
QImage MakeLilyPond();       // images/lilypond.png, 1280 x 720
QImage MakeKoi();            // images/koi.gif, 320 x 240
QImage MakeLighthouse();     // images/lighthouse.jpg, 600 x 900
