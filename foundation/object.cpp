#include "foundation/object.h"

namespace ZT {

Object::~Object() = default;

} // namespace ZT
