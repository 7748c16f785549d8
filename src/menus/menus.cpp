#include "menus/menus.h"

namespace razi {

void WriteDefaultMenus() {}

}  // namespace razi
