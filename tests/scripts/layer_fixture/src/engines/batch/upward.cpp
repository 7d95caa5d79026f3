#include "engines/batch/upward.h"

#include "domain/cards/card.h"
#include "features/vault/vault_screen.h"
