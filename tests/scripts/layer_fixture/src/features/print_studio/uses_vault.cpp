#include "features/print_studio/uses_vault.h"

#include "features/vault/vault_api.h"
#include "features/vault/vault_screen.h"
#include "ui/kit/snack.h"
