#include "boxshapes.h"
#include "bsplines.h"
#include "pictext.h"
#include "planemapmodel.h"
#include "polyshapes.h"
#include "tower_crane.h"

namespace layoutpad {

// Each shape unit registers its kinds here as it is built.
void RegisterBuiltInKinds(TPlaneMapModel& map) {
    RegisterBoxShapes(map);
    RegisterPolylineShapes(map);
    RegisterBSplines(map);
    RegisterPictureAndTextShapes(map);
    RegisterTowerCrane(map);
}

}  // namespace layoutpad
