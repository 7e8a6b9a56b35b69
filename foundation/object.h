#pragma once

namespace ZT {

// Root of the library's polymorphic classes.
class Object
{
public:
    virtual ~Object();
};

} // namespace ZT
