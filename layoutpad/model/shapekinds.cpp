#include "boxshapes.h"
#include "planemapmodel.h"

namespace layoutpad {

// Each shape unit registers its kinds here as it is built.
void RegisterBuiltInKinds(TPlaneMapModel& map) { RegisterBoxShapes(map); }

}  // namespace layoutpad
