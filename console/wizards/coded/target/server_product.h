#pragma once

#include "foundation/memory/shared_ptr.h"

class LumivaneProductInfo;
class WizardExecutionContext;

// The catalogue product of the server a wizard works on (its connection's product); the
// wizard's own product when it has no connection or the catalogue does not know the server's.
// May be empty. UI thread.
SharedPtr<LumivaneProductInfo> ProductOfWizardServer(const WizardExecutionContext& context);
