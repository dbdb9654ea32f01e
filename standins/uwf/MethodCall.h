// IWbemServices::ExecMethod and GetObject of an instance: the object a path
// names, and a method run on it. The HRESULT says whether WMI could run the
// method (path, class, method, parameters, rights); the method's own outcome
// is the ReturnValue of the out parameters (docs/uwf.md).
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <string>

#include "ComRef.h"
#include "Machine.h"
#include "ObjectPath.h"
#include "Schema.h"
#include "WbemObject.h"

namespace uwfsim {

// The instance of the machine that a path with keys names.
// WBEM_E_INVALID_OBJECT_PATH when the keys are not the class's,
// WBEM_E_NOT_FOUND when no instance has them.
HRESULT FindInstance(const ClassDef& def, const ObjectPath& path, const Machine& machine, ComRef<WbemObject>& instance);

HRESULT CallMethod(const std::wstring& objectPath, const std::wstring& method, IWbemClassObject* in,
                   ComRef<WbemObject>& out);

} // namespace uwfsim
