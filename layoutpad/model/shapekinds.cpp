#include "boxshapes.h"
#include "planemapmodel.h"
#include "tower_crane.h"

namespace layoutpad {

// Each shape unit registers its kinds here as it is built.
void RegisterBuiltInKinds(TPlaneMapModel& map) {
    RegisterBoxShapes(map);
    RegisterTowerCrane(map);
}

}  // namespace layoutpad
