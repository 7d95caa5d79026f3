#include "features/vault/vault_screen.h"
