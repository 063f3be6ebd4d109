#pragma once

#include <cstring>

// The root object class and its run-time class information, so that code can ask whether an
// object is of a given class or derived from it, by class or by class name.

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
            if (c == base) return true;
        }
        return false;
    }
};

// Put DECLARE_DYNAMIC(Class, Base) in the public part of every class that takes part in
// run-time class checks. The class information is a function-local constant, so there is no
// registration step and no mutable global.
#define DECLARE_DYNAMIC(class_name, base_name)                                   \
public:                                                                          \
    static const CRuntimeClass* GetThisClass() {                                 \
        static const CRuntimeClass info{#class_name, base_name::GetThisClass()}; \
        return &info;                                                            \
    }                                                                            \
    const CRuntimeClass* GetRuntimeClass() const override {                      \
        return GetThisClass();                                                   \
    }

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject() = default;

    static const CRuntimeClass* GetThisClass() {
        static const CRuntimeClass info{"CObject", nullptr};
        return &info;
    }
    virtual const CRuntimeClass* GetRuntimeClass() const { return GetThisClass(); }

    // True when the object is of the class or derived from it.
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    template <class T>
    bool IsKindOf() const {
        return IsKindOf(RUNTIME_CLASS(T));
    }
    // True when the object's own class or one of its bases has this run-time name.
    bool IsKindOf(const char* className) const {
        for (const CRuntimeClass* c = GetRuntimeClass(); c != nullptr; c = c->m_pBaseClass) {
            if (std::strcmp(c->m_lpszClassName, className) == 0) return true;
        }
        return false;
    }
};

// The object as T when it is of class T (or derived), else null.
template <class T>
T* DynamicDowncast(CObject* p) {
    return (p != nullptr && p->IsKindOf(RUNTIME_CLASS(T))) ? static_cast<T*>(p) : nullptr;
}
template <class T>
const T* DynamicDowncast(const CObject* p) {
    return (p != nullptr && p->IsKindOf(RUNTIME_CLASS(T))) ? static_cast<const T*>(p) : nullptr;
}
