/*
 * Gives a class one static record with its name, an optional factory and a pointer to its base's
 * record. The DECLARE macro goes into the class body and the matching IMPLEMENT macro into a
 * source file. A record can then create an object, or be followed up the base chain to test
 * ancestry; records are compared by address, not by name.
 */
#pragma once

// Runtime class information: creation by runtime class (the document
// template creates its document, frame and view this way) and IsKindOf.
//
//   class CMyView : public CFormView { DECLARE_DYNCREATE(CMyView) ... };
//   IMPLEMENT_DYNCREATE(CMyView, CFormView)      // in the .cpp
//   RUNTIME_CLASS(CMyView)->CreateObject();
#include "core/Types.h"

class CCmdTarget;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CCmdTarget* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or nullptr when it is not creatable.
    CCmdTarget* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // The walk starts at the class itself, so a class counts as derived from itself; a null pBase
    // gives FALSE.
    BOOL IsDerivedFrom(const CRuntimeClass* pBase) const
    {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == pBase)
                return TRUE;
        return FALSE;
    }
};

#define RUNTIME_CLASS(theClass) (theClass::GetThisClass())

// Leaves the class body in public access, so private members after it need their own specifier.
#define DECLARE_DYNAMIC(theClass)                           \
public:                                                     \
    static const CRuntimeClass* GetThisClass();             \
    virtual const CRuntimeClass* GetRuntimeClass() const;   \
                                                            \
public:

#define DECLARE_DYNCREATE(theClass)                         \
public:                                                     \
    static CCmdTarget* CreateObject();                      \
    DECLARE_DYNAMIC(theClass)

// The static is built on the first call and fetches the base's record first, so the chain is
// complete whatever the order of static initialisation.
#define AFX_IMPLEMENT_RUNTIME(theClass, baseRuntime, create)                                       \
    const CRuntimeClass* theClass::GetThisClass()                                                  \
    {                                                                                              \
        static const CRuntimeClass rc{#theClass, create, baseRuntime};                             \
        return &rc;                                                                                \
    }                                                                                              \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return GetThisClass(); }

#define IMPLEMENT_DYNAMIC(theClass, baseClass) AFX_IMPLEMENT_RUNTIME(theClass, baseClass::GetThisClass(), nullptr)

// The class needs a default constructor, and the new object must convert to CCmdTarget*.
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                      \
    CCmdTarget* theClass::CreateObject() { return new theClass; }     \
    AFX_IMPLEMENT_RUNTIME(theClass, baseClass::GetThisClass(), &theClass::CreateObject)
