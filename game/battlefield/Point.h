#pragma once
// Marks a drop point.

#include "platform/Object.h"

class Point : public Behaviour<Point> {
public:
    const char* TypeName() const override { return "Point"; }
};
