#pragma once

#include <string>

#include "framework/object.h"

// The root of the program's own named objects: it carries a name and run-time class
// information.
class CSFPObject : public CObject {
    DECLARE_DYNAMIC(CSFPObject, CObject)

public:
    explicit CSFPObject(std::string name) : m_strName(std::move(name)) {}

    std::string m_strName;
};
