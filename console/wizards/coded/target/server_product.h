#pragma once

#include "foundation/memory/shared_ptr.h"

class LumivaneProductInfo;
class WizardExecutionContext;
class WizardFormTemplate;

// The catalogue product of the server a wizard works on (its connection's product); the
// wizard's own product when it has no connection or the catalogue does not know the server's.
// May be empty. UI thread.
SharedPtr<LumivaneProductInfo> ProductOfWizardServer(const WizardExecutionContext& context);

// Gives the sheet the product's wizard header image and icon, those the product has; nothing
// without a product.
void ShowProductHeader(WizardFormTemplate& sheet, const LumivaneProductInfo* product);
